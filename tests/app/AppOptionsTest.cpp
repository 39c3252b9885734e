// The command line's network simulator options: what is taken, and what is refused with the
// reason on stderr and a non-zero exit.
#include "app/AppOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sw {
namespace {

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

}  // namespace
}  // namespace sw
