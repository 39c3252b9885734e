// Which build settings file the program reads: --settings; else, without a chosen profile, the
// user's $XDG_CONFIG_HOME/shorewild/settings.json when it is there (files a user edits live
// there); else none here, and BuildSettings reads the profile's settings.json.
#include "app/AppOptions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace sw::test {
namespace {

namespace fs = std::filesystem;

std::optional<AppOptions> Parse(std::vector<std::string> args) {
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
        const auto options = Parse(c.Args);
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
}  // namespace sw::test
