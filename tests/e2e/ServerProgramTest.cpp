// The shorewild-server program as an operator runs it: settings from a configuration file with
// the command line over it, every option a key of that file, and SIGHUP answered by reopening
// the error-report log instead of ending the server.
#include "tests/e2e/DriverProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace sw::e2e {
namespace {

namespace fs = std::filesystem;

fs::path FreshDir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("sw-server-program-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string Read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the program prints on stdout for `args`, through a shell that keeps it in a file.
std::string Output(const fs::path& dir, const std::string& args) {
    const fs::path out = dir / "stdout.txt";
    DriverProcess run("/bin/sh", {"-c", "exec \"$0\" " + args + " > '" + out.string() + "'", SHOREWILD_SERVER_BIN});
    EXPECT_EQ(run.Wait(30), 0) << run.Stderr();
    return Read(out);
}

// The state files in `dir`, free ports: what every run below starts from.
std::vector<std::string> InDir(const fs::path& dir, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--http-port", "0", "--tcp-port", "0", "--db", (dir / "server.db").string(),
                                  "--bug-log", (dir / "bugs.log").string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(ServerProgram, TheConfigurationFileSetsWhatTheCommandLineLeaves) {
    const fs::path dir = FreshDir("config");
    std::ofstream(dir / "server.conf") << "# an operator's file\npublic-host = 127.0.0.9\ninitial-gems = 7\n";
    struct Case {
        const char* Name;
        std::vector<std::string> More;
        const char* Gate;
    };
    const Case cases[] = {
        {"the file's value", {"--config", (dir / "server.conf").string()}, "started: gate 127.0.0.9:"},
        {"the command line wins",
         {"--config", (dir / "server.conf").string(), "--public-host", "127.0.0.7"},
         "started: gate 127.0.0.7:"},
        {"no file: the default", {}, "started: gate 127.0.0.1:"},
    };
    for (const Case& c : cases) {
        DriverProcess server(SHOREWILD_SERVER_BIN, InDir(dir, c.More));
        EXPECT_TRUE(server.WaitForLog(c.Gate)) << c.Name << "\n" << server.Stderr();
        EXPECT_EQ(server.Signal(SIGTERM), 0) << c.Name;
    }

    // A key that names no setting is refused, naming it, rather than silently ignored.
    std::ofstream(dir / "typo.conf") << "publik-host = 10.0.0.1\n";
    DriverProcess typo(SHOREWILD_SERVER_BIN, InDir(dir, {"--config", (dir / "typo.conf").string()}));
    EXPECT_NE(typo.Wait(30), 0);
    EXPECT_NE(typo.Stderr().find("publik-host"), std::string::npos) << typo.Stderr();
    // So is a file named on the command line that is not there.
    DriverProcess missing(SHOREWILD_SERVER_BIN, InDir(dir, {"--config", (dir / "absent.conf").string()}));
    EXPECT_NE(missing.Wait(30), 0);
    fs::remove_all(dir);
}

TEST(ServerProgram, EveryOptionIsAKeyAndThePrintedFileReadsBack) {
    const fs::path dir = FreshDir("print");
    std::set<std::string> options;
    const std::string help = Output(dir, "--help");
    const std::regex option(R"(^\s+--([a-z][a-z0-9-]*))");
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, option)) options.insert(match[1].str());
    }
    ASSERT_GT(options.size(), 20u) << help;
    const std::string printed = Output(dir, "--print-config --public-host 127.0.0.5 --room-seed 9");
    // Each setting is a key: those given on the command line set, the others commented out.
    for (const std::string& name : options) {
        if (name == "help" || name == "config" || name == "print-config") continue;
        EXPECT_TRUE(std::regex_search(printed, std::regex("(^|\n)(# )?" + name + "="))) << name << " has no key\n" << printed;
    }
    EXPECT_NE(printed.find("\npublic-host=\"127.0.0.5\"\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\nroom-seed=9\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\n# http-port=18080\n"), std::string::npos) << printed;
    // Printed with the values in force, the file starts the same server again.
    std::ofstream(dir / "printed.conf") << printed;
    DriverProcess server(SHOREWILD_SERVER_BIN, InDir(dir, {"--config", (dir / "printed.conf").string()}));
    EXPECT_TRUE(server.WaitForLog("started: gate 127.0.0.5:")) << server.Stderr();
    EXPECT_EQ(server.Signal(SIGTERM), 0);
    fs::remove_all(dir);
}

TEST(ServerProgram, HangUpReopensTheReportLogAndTheServerRunsOn) {
    const fs::path dir = FreshDir("hup");
    DriverProcess server(SHOREWILD_SERVER_BIN, InDir(dir));
    ASSERT_TRUE(server.WaitForLog("started: gate")) << server.Stderr();
    // A rotation moved the old log away; after SIGHUP the log is there again, owner-only.
    std::ofstream(dir / "bugs.log") << "{\"old\": 1}\n";
    fs::rename(dir / "bugs.log", dir / "bugs.log.old");
    server.Notify(SIGHUP);
    ASSERT_TRUE(server.WaitForLog("reopened the error-report log " + (dir / "bugs.log").string())) << server.Stderr();
    EXPECT_TRUE(server.Running());
    ASSERT_TRUE(fs::exists(dir / "bugs.log"));
    EXPECT_EQ(fs::status(dir / "bugs.log").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Read(dir / "bugs.log.old"), "{\"old\": 1}\n");
    // A log that cannot be made is said so, and the server still runs.
    fs::remove(dir / "bugs.log");
    fs::create_directory(dir / "bugs.log");
    server.Notify(SIGHUP);
    EXPECT_TRUE(server.WaitForLog("cannot reopen the error-report log")) << server.Stderr();
    EXPECT_TRUE(server.Running());
    EXPECT_EQ(server.Signal(SIGTERM), 0) << server.Stderr();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sw::e2e
