#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace sw {
namespace {

TEST(LogCapture, KeepsLevelAndTextFromItsCreationOn) {
    Log::Info("before the capture");
    LogCapture capture;
    Log::Info("ReqLogin: bad payload");
    Log::Error("connect failed");

    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Level, ELogLevel::Info);
    EXPECT_EQ(lines[0].Text, "ReqLogin: bad payload");
    EXPECT_EQ(lines[1].Level, ELogLevel::Error);
    EXPECT_FALSE(capture.Contains("before the capture"));
    EXPECT_EQ(capture.Lines(1).size(), 1u);
    EXPECT_TRUE(capture.Lines(5).empty());
}

// A ring of four: the oldest lines leave, the indices of the others stay what they were, and a
// reader that asked from a dropped index learns how many it missed.
TEST(LogCapture, RingDropsTheOldestPastItsBoundAndKeepsIndices) {
    LogCapture capture(4);
    for (int i = 0; i < 10; ++i) Log::Info("line " + std::to_string(i));

    EXPECT_EQ(capture.Count(), 10u);
    EXPECT_EQ(capture.FirstKept(), 6u);
    const auto texts = [](const std::vector<LogLine>& lines) {
        std::vector<std::string> out;
        for (const LogLine& line : lines) out.push_back(line.Text);
        return out;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(texts(capture.Lines()), (Texts{"line 6", "line 7", "line 8", "line 9"}));
    EXPECT_EQ(texts(capture.Lines(8)), (Texts{"line 8", "line 9"}));
    EXPECT_FALSE(capture.Contains("line 5"));
    EXPECT_EQ(capture.CountContaining("line"), 4u);

    const struct {
        std::size_t since;
        std::size_t dropped;
        Texts lines;
    } reads[] = {
        {0, 6, {"line 6", "line 7", "line 8", "line 9"}},
        {4, 2, {"line 6", "line 7", "line 8", "line 9"}},
        {6, 0, {"line 6", "line 7", "line 8", "line 9"}},
        {9, 0, {"line 9"}},
        {10, 0, {}},
        {12, 0, {}},
    };
    for (const auto& read : reads) {
        const LogSlice slice = capture.Since(read.since);
        EXPECT_EQ(slice.Dropped, read.dropped) << read.since;
        EXPECT_EQ(texts(slice.Lines), read.lines) << read.since;
        EXPECT_EQ(slice.Next, 10u) << read.since;
    }

    // Reading on from `next` after more lines than the ring holds: the gap is reported.
    for (int i = 10; i < 16; ++i) Log::Info("line " + std::to_string(i));
    const LogSlice after = capture.Since(10);
    EXPECT_EQ(after.Dropped, 2u);
    EXPECT_EQ(texts(after.Lines), (Texts{"line 12", "line 13", "line 14", "line 15"}));
    EXPECT_EQ(after.Next, 16u);

    capture.Clear();
    EXPECT_EQ(capture.Count(), 0u);
    Log::Info("after clearing");
    EXPECT_EQ(texts(capture.Lines()), (Texts{"after clearing"}));
}

// Find goes on from where its last look ended, so a caller that asks every frame looks at each
// line once; a match moves the cursor just past it.
TEST(LogCapture, FindLooksOnlyAtLinesAfterItsCursor) {
    LogCapture capture(3);
    Log::Info("alpha");
    Log::Info("beta");
    std::size_t cursor = 0;
    EXPECT_TRUE(capture.Find("beta", cursor));
    EXPECT_EQ(cursor, 2u);
    EXPECT_FALSE(capture.Find("beta", cursor)) << "the match is behind the cursor";
    EXPECT_EQ(cursor, 2u);
    EXPECT_FALSE(capture.Find("alpha", cursor));

    // A cursor older than the ring starts at the oldest kept line.
    for (int i = 0; i < 5; ++i) Log::Info("gamma " + std::to_string(i));
    EXPECT_EQ(capture.FirstKept(), 4u);
    cursor = 1;
    EXPECT_TRUE(capture.Find("gamma 2", cursor));
    EXPECT_EQ(cursor, 5u);
    EXPECT_FALSE(capture.Find("gamma 9", cursor));
    EXPECT_EQ(cursor, capture.Count());
    Log::Info("gamma 9");
    EXPECT_TRUE(capture.Find("gamma 9", cursor));
}

// Captures are made and dropped on the main thread while other threads log, as when the driver
// attaches a capture after the integrated server and the socket worker are running. Under the
// ThreadSanitizer build a sink list changed without the logging lock shows up as a race or a
// use of a freed sink; in any build every capture must see its own lines and only whole lines.
TEST(LogCapture, CapturesComeAndGoWhileOtherThreadsLog) {
    constexpr int LinesPerWriter = 3000;
    std::atomic<int> finished{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 2; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < LinesPerWriter; ++i) Log::Info("probe " + std::to_string(t));
            ++finished;
        });
    }
    // Captures churn for as long as the writers run, and for some rounds at least.
    for (int round = 0; finished < 2 || round < 50; ++round) {
        LogCapture capture;
        const std::string own = "round " + std::to_string(round);
        Log::Error(own);
        for (const LogLine& line : capture.Lines()) {
            ASSERT_TRUE(line.Text == "probe 0" || line.Text == "probe 1" || line.Text == own) << line.Text;
        }
        ASSERT_EQ(capture.CountContaining(own), 1u);
    }
    for (auto& writer : writers) writer.join();
}

}  // namespace
}  // namespace sw
