#include "app/BotRunner.h"
#include "config/Global.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace sw::test {
namespace {

// Without the tables every bot's start-up would load them on its own thread at once; the run
// stops before any bot plays instead.
TEST(BotRunner, TablesThatDoNotLoadEndTheRunWithExitCodeThree) {
    if (Global::Instance().IsLoaded()) GTEST_SKIP() << "another test of this process loaded the tables";
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "shorewild-bots-no-tables";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "assets");
    ::setenv("SHOREWILD_ASSETS", (root / "assets").c_str(), 1);

    BotRunOptions options;
    options.Count = 2;
    options.TimeLimit = 5.0;  // a run that went on anyway ends soon, with another code
    options.ProfileDir = root / "profile";
    std::ostringstream out;
    EXPECT_EQ(BotRunner(BuildSettings{}, options, out).Run(), 3);
    EXPECT_FALSE(Global::Instance().IsLoaded());
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace sw::test
