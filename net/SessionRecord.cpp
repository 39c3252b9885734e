#include "net/SessionRecord.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sw {

namespace {

template <class T>
void Put(std::vector<std::uint8_t>& out, T value) {
    static_assert(std::endian::native == std::endian::little, "the format is little-endian, as this host");
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void PutBytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A cursor over the file that refuses to read past its end; every failure names the offset
// where the missing or bad field begins.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> all) : bytes(all) {}

    std::size_t Offset() const { return at; }
    std::size_t Left() const { return bytes.size() - at; }
    bool AtEnd() const { return at == bytes.size(); }

    template <class T>
    bool Take(T& value) {
        if (Left() < sizeof(T)) return false;
        std::memcpy(&value, bytes.data() + at, sizeof(T));
        at += sizeof(T);
        return true;
    }
    std::span<const std::uint8_t> TakeSpan(std::size_t n) {
        auto part = bytes.subspan(at, n);
        at += n;
        return part;
    }

private:
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

SessionRecordError Cut(std::size_t offset, const std::string& what, std::size_t need, std::size_t left) {
    return {offset, "the file ends inside " + what + " (" + std::to_string(need) + " bytes needed, " +
                        std::to_string(left) + " left)"};
}

const char* KindName(ERecordKind kind) {
    switch (kind) {
        case ERecordKind::Received: return "a received frame";
        case ERecordKind::Sent: return "a sent report";
        case ERecordKind::SessionStart: return "a session start";
        case ERecordKind::SessionEnd: return "a session end";
    }
    return "a record";
}

}  // namespace

std::string SessionRecordError::Text() const { return "at byte " + std::to_string(Offset) + ": " + Reason; }

std::vector<std::uint8_t> SessionRecord::Header(std::string_view programVersion) {
    if (programVersion.size() > MaxProgramVersion) programVersion = programVersion.substr(0, MaxProgramVersion);
    std::vector<std::uint8_t> out(Magic.begin(), Magic.end());
    Put<std::uint16_t>(out, FormatVersion);
    Put<std::uint16_t>(out, static_cast<std::uint16_t>(programVersion.size()));
    out.insert(out.end(), programVersion.begin(), programVersion.end());
    return out;
}

void SessionRecord::AppendFrame(std::vector<std::uint8_t>& out, ERecordKind kind, double time, std::int16_t cmd,
                                std::span<const std::uint8_t> payload) {
    Put<std::uint8_t>(out, static_cast<std::uint8_t>(kind));
    Put<double>(out, time);
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(sizeof(std::int16_t) + payload.size()));
    Put<std::int16_t>(out, cmd);
    PutBytes(out, payload);
}

void SessionRecord::AppendSessionStart(std::vector<std::uint8_t>& out, double time, const SessionStartData& start) {
    Put<std::uint8_t>(out, static_cast<std::uint8_t>(ERecordKind::SessionStart));
    Put<double>(out, time);
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(3 * sizeof(std::int32_t) + sizeof(std::uint64_t) +
                                                       start.PlayerState.size()));
    Put<std::int32_t>(out, start.LocalEntity);
    Put<std::int32_t>(out, start.Room);
    Put<std::int32_t>(out, start.GameType);
    Put<std::uint64_t>(out, start.TablesHash);
    out.insert(out.end(), start.PlayerState.begin(), start.PlayerState.end());
}

void SessionRecord::AppendSessionEnd(std::vector<std::uint8_t>& out, double time) {
    Put<std::uint8_t>(out, static_cast<std::uint8_t>(ERecordKind::SessionEnd));
    Put<double>(out, time);
    Put<std::uint32_t>(out, 0);
}

std::variant<SessionRecording, SessionRecordError> SessionRecord::Parse(std::span<const std::uint8_t> bytes) {
    Reader in(bytes);
    SessionRecording recording;
    if (bytes.size() < Magic.size() || std::memcmp(bytes.data(), Magic.data(), Magic.size()) != 0) {
        return SessionRecordError{0, "not a session recording (its first bytes are not the recording's mark)"};
    }
    in.TakeSpan(Magic.size());
    std::uint16_t version = 0;
    if (!in.Take(version)) return Cut(in.Offset(), "the header's format version", 2, in.Left());
    if (version == 0) return SessionRecordError{Magic.size(), "format version 0 is not a version"};
    if (version > FormatVersion) {
        return SessionRecordError{Magic.size(), "format version " + std::to_string(version) +
                                                    " is newer than this program reads (" +
                                                    std::to_string(FormatVersion) + ")"};
    }
    recording.FormatVersion = version;
    std::uint16_t programLength = 0;
    const std::size_t programAt = in.Offset();
    if (!in.Take(programLength)) return Cut(programAt, "the header's program version", 2, in.Left());
    if (programLength > MaxProgramVersion) {
        return SessionRecordError{programAt, "a program version of " + std::to_string(programLength) +
                                                 " bytes (at most " + std::to_string(MaxProgramVersion) + ")"};
    }
    if (in.Left() < programLength) return Cut(in.Offset(), "the header's program version", programLength, in.Left());
    auto program = in.TakeSpan(programLength);
    recording.ProgramVersion.assign(program.begin(), program.end());

    double lastTime = -INFINITY;
    while (!in.AtEnd()) {
        const std::size_t recordAt = in.Offset();
        std::uint8_t kindByte = 0;
        double time = 0.0;
        std::uint32_t length = 0;
        in.Take(kindByte);
        if (kindByte < 1 || kindByte > 4) {
            return SessionRecordError{recordAt, "unknown record kind " + std::to_string(kindByte)};
        }
        const auto kind = static_cast<ERecordKind>(kindByte);
        if (in.Left() < sizeof(time) + sizeof(length)) {
            return Cut(recordAt, std::string("the head of ") + KindName(kind), 13, in.Left() + 1);
        }
        in.Take(time);
        in.Take(length);
        if (!std::isfinite(time) || time < 0.0) {
            return SessionRecordError{recordAt + 1, "a record time that is not a time (" + std::to_string(time) + ")"};
        }
        if (time < lastTime) {
            return SessionRecordError{recordAt + 1, "the time goes back (" + std::to_string(time) + " after " +
                                                        std::to_string(lastTime) + ")"};
        }
        lastTime = time;
        if (length > MaxRecordBytes) {
            return SessionRecordError{recordAt + 9, "a record of " + std::to_string(length) + " bytes (at most " +
                                                        std::to_string(MaxRecordBytes) + ")"};
        }
        const std::size_t bodyAt = in.Offset();
        if (in.Left() < length) return Cut(bodyAt, KindName(kind), length, in.Left());
        Reader body(in.TakeSpan(length));
        SessionRecordEntry entry;
        entry.Kind = kind;
        entry.Time = time;
        entry.Offset = recordAt;
        switch (kind) {
            case ERecordKind::Received:
            case ERecordKind::Sent: {
                if (!body.Take(entry.Cmd)) {
                    return SessionRecordError{bodyAt, std::string(KindName(kind)) + " without its command"};
                }
                // A frame from the server holds at most 2048 bytes of command and payload.
                if (length > 2048) {
                    return SessionRecordError{bodyAt, std::string(KindName(kind)) + " of " + std::to_string(length) +
                                                          " bytes, more than a frame holds (2048)"};
                }
                auto payload = body.TakeSpan(body.Left());
                entry.Payload.assign(payload.begin(), payload.end());
                break;
            }
            case ERecordKind::SessionStart: {
                SessionStartData start;
                if (!body.Take(start.LocalEntity) || !body.Take(start.Room) || !body.Take(start.GameType) ||
                    !body.Take(start.TablesHash)) {
                    return SessionRecordError{bodyAt, "a session start of " + std::to_string(length) +
                                                          " bytes, shorter than its 20 fixed bytes"};
                }
                auto state = body.TakeSpan(body.Left());
                start.PlayerState.assign(state.begin(), state.end());
                entry.Start = std::move(start);
                break;
            }
            case ERecordKind::SessionEnd:
                if (length != 0) {
                    return SessionRecordError{bodyAt, "a session end with " + std::to_string(length) + " bytes"};
                }
                break;
        }
        recording.Records.push_back(std::move(entry));
    }
    return recording;
}

std::variant<SessionRecording, SessionRecordError> SessionRecord::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return SessionRecordError{0, "cannot open " + path};
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return SessionRecordError{0, "cannot read " + path};
    return Parse(bytes);
}

}  // namespace sw
