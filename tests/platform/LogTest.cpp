#include "platform/core/Log.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sw
