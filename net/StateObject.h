// The receive state of one connection: the 2048-byte buffer that takes every length field and
// every body, and which of the two the outstanding read is. Reads alternate strictly between a
// 4-byte length field and a body of that length; a short read is completed by reading the rest
// behind it. A length outside 2..2048 cannot be received into the buffer and ends the stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace sw {

enum class EFrameStep {
    NeedMore,   // the field in progress is not complete yet, or a length field was just read
    Frame,      // a body is complete: Body() holds command and payload
    BadLength,  // the length field is outside 2..2048; nothing more can be read
};

class StateObject {
public:
    static constexpr std::size_t RecvMaxBufSize = 2048;
    static constexpr std::size_t LengthSize = 4;
    static constexpr std::int32_t MinBodySize = 2;  // the command

    // Where the outstanding read goes: the unfilled rest of the current field.
    std::span<std::uint8_t> NextRead() { return {buffer.data() + filled, need - filled}; }

    // `bytes` of the outstanding read arrived (at most NextRead().size()).
    EFrameStep Complete(std::size_t bytes) {
        filled += bytes;
        if (filled < need) return EFrameStep::NeedMore;
        filled = 0;
        if (nextIsData) {
            std::int32_t length = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(buffer[0]) | static_cast<std::uint32_t>(buffer[1]) << 8 |
                static_cast<std::uint32_t>(buffer[2]) << 16 | static_cast<std::uint32_t>(buffer[3]) << 24);
            if (length < MinBodySize || length > static_cast<std::int32_t>(RecvMaxBufSize)) {
                badLength = length;
                need = 0;  // no further read fits
                return EFrameStep::BadLength;
            }
            need = static_cast<std::size_t>(length);
            nextIsData = false;
            return EFrameStep::NeedMore;
        }
        bodySize = need;
        need = LengthSize;
        nextIsData = true;
        return EFrameStep::Frame;
    }

    // The body just completed; valid until the next read lands in the buffer.
    std::span<const std::uint8_t> Body() const { return {buffer.data(), bodySize}; }
    std::int32_t BadLengthValue() const { return badLength; }
    // True while the read in progress is a length field.
    bool NextIsData() const { return nextIsData; }

    // Cuts a run of bytes as reads would deliver them, calling onBody(body) for each complete
    // frame. Stops at a bad length and returns BadLength; otherwise NeedMore.
    template <typename OnBody>
    EFrameStep Feed(std::span<const std::uint8_t> bytes, OnBody&& onBody) {
        while (!bytes.empty()) {
            auto into = NextRead();
            if (into.empty()) return EFrameStep::BadLength;
            std::size_t take = into.size() < bytes.size() ? into.size() : bytes.size();
            std::memcpy(into.data(), bytes.data(), take);
            bytes = bytes.subspan(take);
            EFrameStep step = Complete(take);
            if (step == EFrameStep::BadLength) return step;
            if (step == EFrameStep::Frame) onBody(Body());
        }
        return EFrameStep::NeedMore;
    }

private:
    std::array<std::uint8_t, RecvMaxBufSize> buffer{};
    std::size_t need = LengthSize;
    std::size_t filled = 0;
    std::size_t bodySize = 0;
    std::int32_t badLength = 0;
    bool nextIsData = true;
};

}  // namespace sw
