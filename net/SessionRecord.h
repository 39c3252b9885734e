// The session recording's file format: what `--record` writes and `--replay` reads. A header
// (magic, format version, the program's version) and then records in time order, each a kind,
// its time on the frame clock and its bytes. Pure encoding and decoding: the writer thread is
// SessionRecorder's, the playback ReplayFeed's. A damaged, cut or foreign file is an error that
// names its byte offset; nothing is read past what the file holds.
//
// Layout (little-endian):
//   header  "SWREC\r\n\x1a" (8 bytes), u16 format version, u16 n, n bytes of program version
//   record  u8 kind, f64 time, u32 n, n bytes
//     Received      i16 command, the frame's payload: a frame from the game server as dispatched
//     Sent          i16 command, payload: one of the local player's own reports (ReqOperate),
//                   which the server does not echo and which the replay needs to move the role
//     SessionStart  i32 local entity id, i32 room id, i32 game type, u64 tables' content hash,
//                   then the player's state (a serialized gatemsg.RoleData with its bag)
//     SessionEnd    nothing: the room scene ended
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sw {

enum class ERecordKind : std::uint8_t { Received = 1, Sent = 2, SessionStart = 3, SessionEnd = 4 };

struct SessionStartData {
    std::int32_t LocalEntity = -1;
    std::int32_t Room = 0;
    std::int32_t GameType = 0;
    std::uint64_t TablesHash = 0;
    std::string PlayerState;  // gatemsg.RoleData
};

struct SessionRecordEntry {
    ERecordKind Kind = ERecordKind::Received;
    double Time = 0.0;
    std::size_t Offset = 0;  // where the record begins in the file
    std::int16_t Cmd = 0;                 // Received, Sent
    std::vector<std::uint8_t> Payload;    // Received, Sent
    std::optional<SessionStartData> Start;  // SessionStart
};

struct SessionRecording {
    std::uint16_t FormatVersion = 0;
    std::string ProgramVersion;
    std::vector<SessionRecordEntry> Records;
};

// Where and why a file could not be read.
struct SessionRecordError {
    std::size_t Offset = 0;
    std::string Reason;
    std::string Text() const;  // "at byte 14: ..."
};

class SessionRecord {
public:
    static constexpr std::string_view Magic{"SWREC\r\n\x1a", 8};
    static constexpr std::uint16_t FormatVersion = 1;
    static constexpr std::size_t MaxProgramVersion = 256;
    // A record's bytes: a frame body holds at most 2048, a session start a player's state.
    static constexpr std::uint32_t MaxRecordBytes = 1u << 20;

    static std::vector<std::uint8_t> Header(std::string_view programVersion);
    static void AppendFrame(std::vector<std::uint8_t>& out, ERecordKind kind, double time, std::int16_t cmd,
                            std::span<const std::uint8_t> payload);
    static void AppendSessionStart(std::vector<std::uint8_t>& out, double time, const SessionStartData& start);
    static void AppendSessionEnd(std::vector<std::uint8_t>& out, double time);

    // The whole file, or the first fault found in it.
    static std::variant<SessionRecording, SessionRecordError> Parse(std::span<const std::uint8_t> bytes);
    // Reads and parses a file; a file that cannot be opened is an error at offset 0.
    static std::variant<SessionRecording, SessionRecordError> Load(const std::string& path);
};

}  // namespace sw
