/*
 * Checks the figures reported at the end of a bot run: percentiles of measured samples, the
 * process exit code and the text of the summary line. The exit code tests start from one fully
 * successful summary and spoil a copy of it, so each result follows from the few fields changed.
 */
#include "app/BotRunner.h"

#include <gtest/gtest.h>

namespace sw {
namespace {

// The rank is q times the count, rounded up and at least 1: for ten samples 0.9 gives the 9th and
// 0.99 gives 9.9, so the 10th, 100. No samples give 0.
TEST(BotRunSummary, PercentilesTakeTheNearestRank) {
    struct Case {
        std::vector<double> Samples;
        double Q;
        double Expected;
    };
    const Case cases[] = {
        {{}, 0.5, 0},
        {{7}, 0.99, 7},
        {{5, 1, 4, 2, 3}, 0.5, 3},  // unsorted input
        {{1, 2, 3, 4}, 0.5, 2},
        {{1, 2, 3, 4}, 0.0, 1},
        {{1, 2, 3, 4}, 1.0, 4},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 100}, 0.9, 9},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 100}, 0.99, 100},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Percentile(c.Samples, c.Q), c.Expected) << c.Q;
}

TEST(BotRunSummary, ExitCodeSaysHowTheRunEnded) {
    BotRunSummary all;
    all.Bots = all.Registered = all.Entered = all.Left = 3;
    EXPECT_EQ(all.ExitCode(), 0);

    BotRunSummary error = all;
    error.Errors = 1;
    // One bot also failed to leave, yet the code is 3 and not 1: errors take precedence over an
    // incomplete run.
    error.Left = 2;
    EXPECT_EQ(error.ExitCode(), 3);

    BotRunSummary short1 = all;
    short1.Entered = 2;
    short1.Left = 2;
    EXPECT_EQ(short1.ExitCode(), 1);

    BotRunSummary late = all;
    late.TimedOut = true;
    EXPECT_EQ(late.ExitCode(), 1);
    EXPECT_NE(late.Line().find("; the time limit passed"), std::string::npos);

    BotRunSummary stopped = all;
    stopped.Interrupted = true;
    EXPECT_EQ(stopped.ExitCode(), 1);
    EXPECT_NE(stopped.Line().find("; stopped by a signal"), std::string::npos);
    EXPECT_EQ(stopped.Line().find("time limit"), std::string::npos);

    const std::string line = error.Line();
    EXPECT_NE(line.find("bots: 3 of 3 entered, 2 left, gathered 0 (0 bots), crafted 0 (0 bots), died 0, errors 1;"), std::string::npos)
        << line;
    EXPECT_NE(line.find("round trip no samples"), std::string::npos) << line;
}

}  // namespace
}  // namespace sw
