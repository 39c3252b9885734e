#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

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
