// Start-ups that cannot succeed, run from outside as an operator would: each program ends at once
// with a failure status and says why on stderr, instead of aborting, running on half set up or
// showing a blank game (a content pack that is missing or broken).
#include "tests/e2e/DriverProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace sw::e2e {
namespace {

namespace fs = std::filesystem;

fs::path FreshDir(const std::string& tag) {
    std::random_device seed;
    fs::path dir = fs::temp_directory_path() / ("shorewild-start-" + tag + "-" + std::to_string(seed()));
    fs::create_directories(dir);
    return dir;
}

// A run under limits set by the shell first: the program is $0, its arguments follow.
std::vector<std::string> UnderLimits(const std::string& limits, const std::string& program,
                                     std::vector<std::string> args) {
    std::vector<std::string> out{"-c", limits + " && exec \"$0\" \"$@\"", program};
    out.insert(out.end(), args.begin(), args.end());
    return out;
}

// The content pack a run is given: the build's, or one made from it with a fault.
enum class EPack { Built, Missing, BrokenTable, WithoutBoxTemplate };

struct StartCase {
    const char* Name;
    bool Server;  // shorewild-server, or the shorewild client (headless)
    // Shell limits to start under (empty: none), and what the folder `dir` holds first.
    const char* Limits;
    bool BlockingFile;  // dir/blocker is a plain file where a folder is wanted
    std::vector<std::string> (*Args)(const fs::path& dir);
    const char* Message;  // on stderr
    EPack Pack = EPack::Built;
    friend std::ostream& operator<<(std::ostream& out, const StartCase& c) { return out << c.Name; }
};

// A content pack in dir/pack: the built one linked in entry by entry, but for the file `broken`
// (a path inside the pack), which is left out, or written with `bytes` when they are given.
fs::path PackWith(const fs::path& dir, const fs::path& broken, const char* bytes) {
    const fs::path built = std::getenv("SHOREWILD_ASSETS");
    const fs::path pack = dir / "pack";
    const fs::path folder = broken.parent_path();
    fs::create_directories(pack / folder);
    for (const auto& entry : fs::directory_iterator(built))
        if (entry.path().filename() != folder) fs::create_directory_symlink(entry.path(), pack / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(built / folder))
        if (entry.path().filename() != broken.filename())
            fs::create_symlink(entry.path(), pack / folder / entry.path().filename());
    if (bytes != nullptr) std::ofstream(pack / broken, std::ios::binary) << bytes;
    return pack;
}

fs::path MakePack(EPack pack, const fs::path& dir) {
    switch (pack) {
        case EPack::Built: break;
        case EPack::Missing: return dir / "no-pack";
        case EPack::BrokenTable: return PackWith(dir, "Config/global_cfg.pb", "\xff\xff\xff\xff not a table");
        case EPack::WithoutBoxTemplate: return PackWith(dir, "UI/MsgBoxManager.json", nullptr);
    }
    return {};
}

std::vector<std::string> Client(const fs::path& dir, std::vector<std::string> mode) {
    mode.insert(mode.end(), {"--profile", (dir / "profile").string()});
    return mode;
}

// A memory limit smaller than the stack a new thread reserves: the first thread either program
// starts cannot be made, and the error escapes to main. The stack limit is raised above the
// memory limit so that this holds whatever the machine's memory is.
constexpr const char* NoThreads = "ulimit -s 1048576 && ulimit -v 786432";

std::vector<std::string> ServerWithDatabase(const fs::path& dir, const fs::path& database) {
    return {"--bind", "127.0.0.1", "--http-port", "0", "--tcp-port", "0", "--db", database.string(),
            "--bug-log", (dir / "bugs.log").string()};
}

const StartCase StartCases[] = {
    {"ServerWithoutThreads", true, NoThreads, false,
     [](const fs::path& dir) { return ServerWithDatabase(dir, dir / "accounts.db"); },
     "shorewild-server: stopped by an unexpected error: Resource temporarily unavailable"},
    {"ServerDatabaseUnderAFile", true, "", true,
     [](const fs::path& dir) { return ServerWithDatabase(dir, dir / "blocker" / "accounts.db"); },
     "server: cannot open account database"},
    // A database a newer server wrote: its rows may follow rules this server does not know.
    {"ServerDatabaseOfANewerFormat", true, "", false,
     [](const fs::path& dir) {
         sqlite3* db = nullptr;
         sqlite3_open((dir / "accounts.db").c_str(), &db);
         sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
         sqlite3_close(db);
         return ServerWithDatabase(dir, dir / "accounts.db");
     },
     "its format 99 is newer than this server's"},
    {"ClientWithoutThreads", false, NoThreads, false,
     [](const fs::path& dir) {
         return std::vector<std::string>{"--headless", "--profile", (dir / "profile").string()};
     },
     "shorewild: stopped by an unexpected error: Resource temporarily unavailable"},
    {"ClientProfileUnderAFile", false, "", true,
     [](const fs::path& dir) {
         return std::vector<std::string>{"--headless", "--profile", (dir / "blocker" / "profile").string()};
     },
     "blocker/profile: Not a directory"},
    // A content pack that cannot be used ends every mode before it starts anything, instead of
    // showing a blank start-up screen.
    {"ClientWithoutContentPack", false, "", false,
     [](const fs::path& dir) { return Client(dir, {"--headless", "--frames", "600"}); },
     "shorewild: cannot start: the content pack in", EPack::Missing},
    {"DriverWithoutContentPack", false, "", false,
     [](const fs::path& dir) { return Client(dir, {"--headless", "--driver"}); },
     "no-pack is missing", EPack::Missing},
    {"BotsWithoutContentPack", false, "", false,
     [](const fs::path& dir) { return Client(dir, {"--headless", "--bots", "2", "--fast"}); },
     "no-pack is missing", EPack::Missing},
    {"ClientWithABrokenTable", false, "", false,
     [](const fs::path& dir) { return Client(dir, {"--headless", "--autoplay"}); },
     "pack is broken: cant load config Config/global_cfg: bytes do not parse", EPack::BrokenTable},
    {"ClientWithoutTheBoxTemplate", false, "", false,
     [](const fs::path& dir) { return Client(dir, {"--headless", "--frames", "600"}); },
     "pack is broken: the template UI/MsgBoxManager is missing or unreadable", EPack::WithoutBoxTemplate},
};

class StartFailure : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartFailure, EndsAtOnceWithAFailureStatusAndSaysWhy) {
    const StartCase& c = GetParam();
    const fs::path dir = FreshDir(c.Name);
    if (c.BlockingFile) std::ofstream(dir / "blocker") << "a file, not a folder";
    const std::string program = c.Server ? SHOREWILD_SERVER_BIN : SHOREWILD_BIN;
    const std::vector<std::string> args = c.Args(dir);
    std::string limits = c.Limits;
    if (c.Pack != EPack::Built) {
        limits = (limits.empty() ? "" : limits + " && ") + "export SHOREWILD_ASSETS='" + MakePack(c.Pack, dir).string() + "'";
    }
    DriverProcess run(limits.empty() ? fs::path(program) : fs::path("/bin/sh"),
                      limits.empty() ? args : UnderLimits(limits, program, args));
    const int status = run.Wait(30);
    EXPECT_NE(status, 0) << run.Stderr();
    EXPECT_NE(status, -1) << "killed or ended by a signal instead of exiting\n" << run.Stderr();
    EXPECT_NE(run.Stderr().find(c.Message), std::string::npos) << run.Stderr();
    if (c.Pack != EPack::Built) {
        EXPECT_EQ(status, 2) << run.Stderr();
        EXPECT_EQ(run.Stderr().find("server: started"), std::string::npos) << "no server was started\n" << run.Stderr();
    }
    fs::remove_all(dir);
}

std::string CaseName(const ::testing::TestParamInfo<StartCase>& tested) { return tested.param.Name; }

INSTANTIATE_TEST_SUITE_P(Programs, StartFailure, ::testing::ValuesIn(StartCases), CaseName);

}  // namespace
}  // namespace sw::e2e
