// The server's limits as pure rules on a stepped clock: the token bucket, a connection's frame
// budget, the limit per address and the COUNT/SECONDS form of the command line.
#include "server/AddressLimiter.h"
#include "server/FloodLimits.h"
#include "server/FrameBudget.h"
#include "server/RateLimit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sw {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point At(double seconds) {
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

TEST(TokenBucketTest, StartsFullRefillsAtItsRateAndNeverBeyondItsBurst) {
    const RateLimit limit{2, 3};  // three at once, two a second
    const struct {
        double Time;
        bool Admitted;
    } steps[] = {
        {0.0, true},   {0.0, true},  {0.0, true},
        {0.0, false},  // the burst is spent
        {0.4, false},  // 0.8 of a token
        {0.5, true},   // one whole token
        {0.5, false},
        {100.0, true}, {100.0, true}, {100.0, true},
        {100.0, false},  // a long pause refills the burst, no more
        {50.0, false},   // time that goes back refills nothing
        {100.5, true},
    };
    TokenBucket bucket;
    int step = 0;
    for (const auto& s : steps) {
        EXPECT_EQ(bucket.Take(limit, At(s.Time)), s.Admitted) << "step " << step << " at " << s.Time << " s";
        ++step;
    }
}

TEST(TokenBucketTest, CountsARunOfRefusalsAndKnowsWhenItHasRefilled) {
    const RateLimit limit{1, 1};
    TokenBucket bucket;
    EXPECT_TRUE(bucket.IsFull(limit, At(0))) << "a new bucket is as good as none";
    EXPECT_TRUE(bucket.Take(limit, At(0)));
    EXPECT_FALSE(bucket.IsFull(limit, At(0.5)));
    for (std::uint64_t run = 1; run <= 3; ++run) {
        EXPECT_FALSE(bucket.Take(limit, At(0.5)));
        EXPECT_EQ(bucket.RefusedInARow(), run);
    }
    EXPECT_TRUE(bucket.IsFull(limit, At(1.0)));
    EXPECT_TRUE(bucket.Take(limit, At(1.0)));
    EXPECT_EQ(bucket.RefusedInARow(), 0u);

    TokenBucket unlimited;
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(unlimited.Take(RateLimit{}, At(0)));
}

TEST(FrameBudgetTest, DropsBeyondTheBudgetAndClosesAfterAWindowOfTooManyDrops) {
    FloodLimits limits;
    limits.Frames = {0.25, 2};  // two at once, then one every four seconds
    limits.MaxDrops = 3;
    limits.DropWindow = std::chrono::seconds(1);
    using V = EFrameVerdict;
    struct Step {
        double Time;
        V Verdict;
    };
    const struct {
        const char* What;
        std::vector<Step> Steps;
        std::uint64_t Dropped;
        int InWindow;
    } cases[] = {
        {"four drops in a window: judged once it is over",
         {{0.0, V::Handle},
          {0.0, V::Handle},
          {0.0, V::Drop},
          {0.1, V::Drop},
          {0.9, V::Drop},
          {0.95, V::Drop},
          {1.0, V::Close}},
         5,
         4},
        {"three drops a window, never more: never closed",
         {{0.0, V::Handle},
          {0.0, V::Handle},
          {0.0, V::Drop},
          {0.5, V::Drop},
          {0.9, V::Drop},
          {1.5, V::Drop},  // the window of 0 is over: a new one opens with this drop
          {2.0, V::Drop},
          {2.4, V::Drop},
          {3.0, V::Drop},     // and the window of 1.5 is over too
          {4.0, V::Handle}},  // a frame earned by waiting is handled
         7,
         1},
    };
    for (const auto& c : cases) {
        FrameBudget budget;
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            EXPECT_EQ(budget.Take(limits, At(c.Steps[i].Time)), c.Steps[i].Verdict)
                << c.What << ": step " << i << " at " << c.Steps[i].Time << " s";
        }
        EXPECT_EQ(budget.Dropped(), c.Dropped) << c.What;
        EXPECT_EQ(budget.DroppedInWindow(), c.InWindow) << c.What;
    }

    FloodLimits off;
    off.Frames = {};
    FrameBudget free;
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(free.Take(off, At(0)), V::Handle);
}

TEST(AddressLimiterTest, EachAddressHasItsOwnBucketAndTheFirstRefusalIsMarked) {
    AddressLimiter limiter(RateLimit::Per(2, 10));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(limiter.Take("10.0.0.1", At(0)).Allowed);
    }
    const auto first = limiter.Take("10.0.0.1", At(1));
    EXPECT_FALSE(first.Allowed);
    EXPECT_TRUE(first.FirstRefusal);
    const auto second = limiter.Take("10.0.0.1", At(2));
    EXPECT_FALSE(second.Allowed);
    EXPECT_FALSE(second.FirstRefusal) << "one log line per run of refusals";
    EXPECT_TRUE(limiter.Take("10.0.0.2", At(2)).Allowed) << "another address is not held back";
    EXPECT_TRUE(limiter.Take("10.0.0.1", At(5)).Allowed) << "one more every five seconds";
    EXPECT_FALSE(limiter.Take("10.0.0.1", At(5)).Allowed);

    AddressLimiter unlimited(RateLimit{});
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(unlimited.Take("10.0.0.1", At(0)).Allowed);
    EXPECT_EQ(unlimited.Tracked(), 0u);
}

TEST(AddressLimiterTest, RemembersABoundedNumberOfAddresses) {
    AddressLimiter limiter(RateLimit::Per(2, 1));
    const auto address = [](std::size_t i) {
        return "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
               std::to_string(i % 256);
    };
    for (std::size_t i = 0; i < AddressLimiter::MaxTracked; ++i) {
        ASSERT_TRUE(limiter.Take(address(i), At(0)).Allowed);
    }
    EXPECT_EQ(limiter.Tracked(), AddressLimiter::MaxTracked);
    // None has refilled: a newcomer passes without being remembered.
    const std::string newcomer = address(AddressLimiter::MaxTracked);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(limiter.Take(newcomer, At(0.1)).Allowed);
    }
    EXPECT_EQ(limiter.Tracked(), AddressLimiter::MaxTracked);
    // Once they have refilled they are forgotten, and the newcomer is tracked again.
    EXPECT_TRUE(limiter.Take(newcomer, At(1)).Allowed);
    EXPECT_EQ(limiter.Tracked(), 1u);
    EXPECT_TRUE(limiter.Take(newcomer, At(1)).Allowed);
    EXPECT_FALSE(limiter.Take(newcomer, At(1)).Allowed);
}

TEST(RateLimitTest, CountPerSecondsIsReadAndWrittenAsTheCommandLineTakesIt) {
    const struct {
        const char* Text;
        bool Valid;
        double Burst;
        double PerSecond;
    } cases[] = {
        {"40/60", true, 40, 40.0 / 60}, {"600/60", true, 600, 10}, {"1.5/0.5", true, 1.5, 3},
        {"0", true, 0, 0},              {"", false, 0, 0},        {"40", false, 0, 0},
        {"40/", false, 0, 0},           {"/60", false, 0, 0},     {"40/0", false, 0, 0},
        {"-1/60", false, 0, 0},         {"40/-60", false, 0, 0},  {"a/b", false, 0, 0},
        {"40/60/2", false, 0, 0},       {"40 /60", false, 0, 0},  {"inf/1", false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto limit = RateLimit::Parse(c.Text);
        ASSERT_EQ(limit.has_value(), c.Valid) << '"' << c.Text << '"';
        if (!limit) continue;
        EXPECT_DOUBLE_EQ(limit->Burst, c.Burst) << c.Text;
        EXPECT_DOUBLE_EQ(limit->PerSecond, c.PerSecond) << c.Text;
        EXPECT_EQ(RateLimit::Parse(limit->Text())->Burst, limit->Burst) << c.Text;
    }
    EXPECT_EQ(RateLimit::Per(600, 60).Text(), "600/60");
    EXPECT_EQ(RateLimit{}.Text(), "0");
    EXPECT_TRUE(RateLimit::Parse("0")->IsOff());
}

}  // namespace
}  // namespace sw
