// The session recording's file: what the recorder writes reads back record for record, and a
// damaged, cut or foreign file is refused with the offset of its fault, never read past its end.
#include "net/SessionRecord.h"
#include "net/SessionRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <variant>

namespace sw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A small recording: a frame before the room, the session's start, a frame and a report in
// the room, its end.
Bytes SampleFile() {
    Bytes out = SessionRecord::Header("1.0");
    SessionRecord::AppendFrame(out, ERecordKind::Received, 1.5, 9, Bytes{1, 2, 3});
    SessionStartData start{7, 2, 1, 0xfeedbeefcafef00dull, "player"};
    SessionRecord::AppendSessionStart(out, 2.0, start);
    SessionRecord::AppendFrame(out, ERecordKind::Received, 2.0, 15, Bytes{});
    SessionRecord::AppendFrame(out, ERecordKind::Sent, 2.25, 10, Bytes{8, 5});
    SessionRecord::AppendSessionEnd(out, 3.0);
    return out;
}

// Where the records of SampleFile begin.
constexpr std::size_t HeaderSize = 8 + 2 + 2 + 3;
constexpr std::size_t FirstRecord = HeaderSize;
constexpr std::size_t SessionRecordAt = FirstRecord + 13 + 2 + 3;

void PutDouble(Bytes& bytes, std::size_t at, double value) { std::memcpy(bytes.data() + at, &value, sizeof value); }
void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) { std::memcpy(bytes.data() + at, &value, sizeof value); }

TEST(SessionRecordTest, WhatIsWrittenReadsBackRecordForRecord) {
    auto parsed = SessionRecord::Parse(SampleFile());
    ASSERT_TRUE(std::holds_alternative<SessionRecording>(parsed)) << std::get<SessionRecordError>(parsed).Text();
    const auto& recording = std::get<SessionRecording>(parsed);
    EXPECT_EQ(recording.FormatVersion, SessionRecord::FormatVersion);
    EXPECT_EQ(recording.ProgramVersion, "1.0");
    ASSERT_EQ(recording.Records.size(), 5u);
    const auto& first = recording.Records[0];
    EXPECT_EQ(first.Kind, ERecordKind::Received);
    EXPECT_EQ(first.Time, 1.5);
    EXPECT_EQ(first.Cmd, 9);
    EXPECT_EQ(first.Payload, (Bytes{1, 2, 3}));
    EXPECT_EQ(first.Offset, FirstRecord);
    const auto& start = recording.Records[1];
    ASSERT_EQ(start.Kind, ERecordKind::SessionStart);
    ASSERT_TRUE(start.Start);
    EXPECT_EQ(start.Offset, SessionRecordAt);
    EXPECT_EQ(start.Start->LocalEntity, 7);
    EXPECT_EQ(start.Start->Room, 2);
    EXPECT_EQ(start.Start->GameType, 1);
    EXPECT_EQ(start.Start->TablesHash, 0xfeedbeefcafef00dull);
    EXPECT_EQ(start.Start->PlayerState, "player");
    EXPECT_TRUE(recording.Records[2].Payload.empty());
    EXPECT_EQ(recording.Records[3].Kind, ERecordKind::Sent);
    EXPECT_EQ(recording.Records[3].Payload, (Bytes{8, 5}));
    EXPECT_EQ(recording.Records[4].Kind, ERecordKind::SessionEnd);
    EXPECT_EQ(recording.Records[4].Time, 3.0);
}

TEST(SessionRecordTest, DamagedFilesAreRefusedWithTheOffsetOfTheFault) {
    const Bytes good = SampleFile();
    struct Case {
        const char* Name;
        std::function<Bytes()> Make;
        std::size_t Offset;
        const char* Says;
    } cases[] = {
        {"empty file", [] { return Bytes{}; }, 0, "not a session recording"},
        {"a foreign file", [] { return Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}; }, 0, "not a session recording"},
        {"cut inside the mark", [&] { return Bytes(good.begin(), good.begin() + 5); }, 0, "not a session recording"},
        {"cut before the version", [&] { return Bytes(good.begin(), good.begin() + 9); }, 8, "ends inside the header"},
        {"format version 0", [&] { Bytes b = good; b[8] = 0; b[9] = 0; return b; }, 8, "format version 0"},
        {"a newer format version", [&] { Bytes b = good; b[8] = 7; b[9] = 0; return b; }, 8,
         "format version 7 is newer than this program reads (1)"},
        {"program version too long", [&] { Bytes b = good; b[10] = 0xff; b[11] = 0xff; return b; }, 10,
         "program version of 65535 bytes"},
        {"program version cut", [&] { Bytes b(good.begin(), good.begin() + 13); return b; }, 12,
         "ends inside the header's program version"},
        {"unknown record kind", [&] { Bytes b = good; b[FirstRecord] = 9; return b; }, FirstRecord,
         "unknown record kind 9"},
        {"cut inside a record's head", [&] { return Bytes(good.begin(), good.begin() + FirstRecord + 6); }, FirstRecord,
         "ends inside the head of a received frame"},
        {"cut inside a frame", [&] { return Bytes(good.begin(), good.begin() + FirstRecord + 14); }, FirstRecord + 13,
         "ends inside a received frame (5 bytes needed, 1 left)"},
        {"a time that is not a number", [&] { Bytes b = good; PutDouble(b, FirstRecord + 1, NAN); return b; },
         FirstRecord + 1, "not a time"},
        {"a negative time", [&] { Bytes b = good; PutDouble(b, FirstRecord + 1, -1.0); return b; }, FirstRecord + 1,
         "not a time"},
        {"time going back", [&] { Bytes b = good; PutDouble(b, SessionRecordAt + 1, 1.0); return b; },
         SessionRecordAt + 1, "the time goes back"},
        {"a huge length", [&] { Bytes b = good; PutU32(b, FirstRecord + 9, 0xfffffff0u); return b; }, FirstRecord + 9,
         "a record of 4294967280 bytes"},
        {"a frame without its command", [&] {
             Bytes b = SessionRecord::Header("1.0");
             b.insert(b.end(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 42});
             return b;
         }, HeaderSize + 13, "a received frame without its command"},
        {"a frame longer than a frame can be", [&] {
             Bytes b = SessionRecord::Header("1.0");
             SessionRecord::AppendFrame(b, ERecordKind::Received, 0.0, 9, Bytes(2100, 0));
             return b;
         }, HeaderSize + 13, "more than a frame holds"},
        {"a session start too short", [&] { Bytes b = good; PutU32(b, SessionRecordAt + 9, 4); return b; },
         SessionRecordAt + 13, "shorter than its 20 fixed bytes"},
        {"a session end with bytes", [&] {
             Bytes b = SessionRecord::Header("1.0");
             b.insert(b.end(), {4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 42});
             return b;
         }, HeaderSize + 13, "a session end with 1 bytes"},
        {"a cut last record", [&] { return Bytes(good.begin(), good.end() - 3); }, good.size() - 13,
         "ends inside the head of a session end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto parsed = SessionRecord::Parse(c.Make());
        ASSERT_TRUE(std::holds_alternative<SessionRecordError>(parsed));
        const auto& error = std::get<SessionRecordError>(parsed);
        EXPECT_EQ(error.Offset, c.Offset) << error.Text();
        EXPECT_NE(error.Reason.find(c.Says), std::string::npos) << error.Text();
        EXPECT_EQ(error.Text().rfind("at byte " + std::to_string(c.Offset) + ": ", 0), 0u) << error.Text();
    }
}

// Every cut of a good file is refused, or reads as whole records only: a cut never reads past
// the end or invents a record.
TEST(SessionRecordTest, EveryCutOfAGoodFileIsRefusedOrReadsWholeRecords) {
    const Bytes good = SampleFile();
    // The session start is 13 + 20 + 6 bytes; the frame after it 15, the report 17, the end 13.
    const std::size_t boundaries[] = {HeaderSize, SessionRecordAt, SessionRecordAt + 39, good.size() - 30,
                                      good.size() - 13};
    for (std::size_t n = 0; n < good.size(); ++n) {
        auto parsed = SessionRecord::Parse(std::span(good.data(), n));
        const bool atBoundary = std::find(std::begin(boundaries), std::end(boundaries), n) != std::end(boundaries);
        EXPECT_EQ(std::holds_alternative<SessionRecording>(parsed), atBoundary) << n;
    }
}

TEST(SessionRecordTest, TheRecorderWritesOnItsOwnThreadAndAllOfItByTheEnd) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("sw-recorder-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string error;
    {
        auto recorder = SessionRecorder::Open(path, "2.5", error);
        ASSERT_TRUE(recorder) << error;
        for (int i = 0; i < 1000; ++i) recorder->Received(i * 0.01, 24, Bytes(40, static_cast<std::uint8_t>(i)));
        recorder->SessionStart(10.0, {3, 1, 2, 99, ""});
        recorder->Flush();
        recorder->Sent(10.5, 10, Bytes{1});
    }  // the last records are written as it goes
    auto loaded = SessionRecord::Load(path.string());
    std::filesystem::remove(path);
    ASSERT_TRUE(std::holds_alternative<SessionRecording>(loaded)) << std::get<SessionRecordError>(loaded).Text();
    const auto& recording = std::get<SessionRecording>(loaded);
    EXPECT_EQ(recording.ProgramVersion, "2.5");
    ASSERT_EQ(recording.Records.size(), 1002u);
    EXPECT_EQ(recording.Records[999].Payload, Bytes(40, static_cast<std::uint8_t>(999)));
    EXPECT_EQ(recording.Records[1000].Start->LocalEntity, 3);
    EXPECT_EQ(recording.Records[1001].Kind, ERecordKind::Sent);

    EXPECT_FALSE(SessionRecorder::Open("/nonexistent-folder/x.rec", "1.0", error));
    EXPECT_NE(error.find("cannot write /nonexistent-folder/x.rec"), std::string::npos) << error;
    auto missing = SessionRecord::Load("/nonexistent-folder/x.rec");
    ASSERT_TRUE(std::holds_alternative<SessionRecordError>(missing));
    EXPECT_EQ(std::get<SessionRecordError>(missing).Offset, 0u);
}

}  // namespace
}  // namespace sw
