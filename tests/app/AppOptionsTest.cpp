// The command line: the network simulator's options (what is taken, and what is refused with
// the reason on stderr and a non-zero exit), and which build settings file the program reads:
// --settings; else, without a chosen profile, the user's $XDG_CONFIG_HOME/shorewild/settings.json
// when it is there (files a user edits live there); else none here, and BuildSettings reads the
// profile's settings.json.
#include "app/AppOptions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace sw {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::optional<int> Exit;
    AppOptions Options;
    std::string Error;
};

Outcome ParseArgs(std::vector<std::string> args) {
    args.insert(args.begin(), "shorewild");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Outcome outcome;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    outcome.Exit = AppOptions::Parse(static_cast<int>(argv.size()), argv.data(), outcome.Options);
    outcome.Error = testing::internal::GetCapturedStderr();
    outcome.Error += testing::internal::GetCapturedStdout();
    return outcome;
}

TEST(AppOptionsNetSim, TakesTheSettingsAndTheSeed) {
    const Outcome none = ParseArgs({"--headless"});
    ASSERT_FALSE(none.Exit);
    EXPECT_FALSE(none.Options.NetSim) << "no simulator unless asked for";

    const Outcome seeded = ParseArgs({"--headless", "--net-sim", "delay=80,jitter=30,loss=0.02,kbps=256", "--net-sim-seed", "9"});
    ASSERT_FALSE(seeded.Exit) << seeded.Error;
    ASSERT_TRUE(seeded.Options.NetSim);
    EXPECT_DOUBLE_EQ(seeded.Options.NetSim->DelayMs, 80);
    EXPECT_DOUBLE_EQ(seeded.Options.NetSim->JitterMs, 30);
    EXPECT_DOUBLE_EQ(seeded.Options.NetSim->Loss, 0.02);
    EXPECT_DOUBLE_EQ(seeded.Options.NetSim->Kbps, 256);
    EXPECT_EQ(seeded.Options.NetSim->Seed, 9u);

    const Outcome withBots = ParseArgs({"--headless", "--bots", "3", "--net-sim", "delay=200,jitter=30"});
    ASSERT_FALSE(withBots.Exit) << withBots.Error;
    ASSERT_TRUE(withBots.Options.NetSim);
    EXPECT_DOUBLE_EQ(withBots.Options.NetSim->DelayMs, 200);
}

TEST(AppOptionsNetSim, RefusesBadInputWithTheReason) {
    struct Case {
        std::vector<std::string> Args;
        const char* Says;
    };
    const Case cases[] = {
        {{"--net-sim", "delay=abc"}, "'delay=abc': delay is milliseconds, 0 to 10000"},
        {{"--net-sim", "delay=80,loss=3"}, "loss is a fraction of the frames, 0 to 1"},
        {{"--net-sim", "lag=80"}, "unknown key 'lag'"},
        {{"--net-sim", "delay=80,delay=80"}, "'delay' is given twice"},
        {{"--net-sim", "kbps=0"}, "kbps is kilobits a second, above 0"},
        {{"--net-sim", ""}, "empty"},
        {{"--net-sim"}, "--net-sim"},
        {{"--net-sim-seed", "4"}, "--net-sim-seed requires --net-sim"},
        {{"--net-sim", "delay=80", "--net-sim-seed", "-4"}, "--net-sim-seed"},
        {{"--net-sim", "delay=80", "--net-sim-seed", "x"}, "--net-sim-seed"},
        {{"--replay", "session.swrec", "--net-sim", "delay=80"}, "excludes"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = ParseArgs(c.Args);
        ASSERT_TRUE(outcome.Exit) << c.Args.back();
        EXPECT_NE(*outcome.Exit, 0) << c.Args.back();
        EXPECT_NE(outcome.Error.find(c.Says), std::string::npos) << c.Args.back() << " said: " << outcome.Error;
    }
}


std::optional<AppOptions> ParseOrNone(std::vector<std::string> args) {
    args.insert(args.begin(), "shorewild");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    AppOptions options;
    if (AppOptions::Parse(static_cast<int>(argv.size()), argv.data(), options)) return std::nullopt;
    return options;
}

TEST(AppOptions, TheUsersSettingsFileIsReadWithoutAChosenProfile) {
    const fs::path root = fs::temp_directory_path() / ("sw-app-options-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "config" / "shorewild");
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    const fs::path users = root / "config" / "shorewild" / "settings.json";
    const fs::path named = root / "named.json";
    std::ofstream(named) << "{}";

    struct Case {
        const char* Name;
        bool UsersFileThere;
        std::vector<std::string> Args;
        fs::path Expected;
    };
    const Case cases[] = {
        {"the user's file", true, {}, users},
        {"a chosen profile keeps its own", true, {"--profile", (root / "profile").string()}, fs::path()},
        {"--settings wins", true, {"--settings", named.string()}, named},
        {"no user's file", false, {}, fs::path()},
    };
    for (const Case& c : cases) {
        if (c.UsersFileThere) {
            std::ofstream(users) << "{}";
        } else {
            fs::remove(users);
        }
        const auto options = ParseOrNone(c.Args);
        ASSERT_TRUE(options) << c.Name;
        EXPECT_EQ(options->SettingsFile, c.Expected) << c.Name;
    }

    if (saved) {
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace sw
