// The frame format as the server sees it. Client to server: int32 length = 6 + payload (the
// whole frame), int16 command, payload. Server to client: int32 length = 2 + payload (command
// and payload only), int16 command, payload. Little-endian. Both directions carry a body
// (command + payload) of 2 to 2048 bytes, the client's receive limit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sw {

enum class EFrameCut {
    Frame,      // a whole frame is at the front: Body and Size are set
    NeedMore,   // the bytes end inside a length field or a body
    BadLength,  // the length field at the front is out of bounds: the connection closes
};

class ServerFrame {
public:
    static constexpr std::size_t LengthSize = 4;
    static constexpr std::size_t CmdSize = 2;
    static constexpr std::size_t MinBody = CmdSize;
    static constexpr std::size_t MaxBody = 2048;
    static constexpr std::size_t MaxPayload = MaxBody - CmdSize;

    // The body size announced by a received length field (which counts itself), or nullopt
    // when the body would fall outside MinBody..MaxBody: such a frame closes the connection.
    static std::optional<std::size_t> BodyLength(std::span<const std::uint8_t, LengthSize> field);

    struct Cut {
        EFrameCut Step = EFrameCut::NeedMore;
        std::span<const std::uint8_t> Body;  // command and payload, inside the bytes given
        std::size_t Size = 0;                // the whole frame, length field included
    };
    // The first client frame of `bytes` (what the socket brought, frames back to back). A
    // length field is judged as soon as its four bytes are there, before its body arrives.
    static Cut CutFrame(std::span<const std::uint8_t> bytes);

    // The command of a received body (at least MinBody bytes).
    static std::int16_t Cmd(std::span<const std::uint8_t> body);

    // A complete server-to-client frame; nullopt when the payload exceeds MaxPayload, because
    // the client would drop the connection on it.
    static std::optional<std::vector<std::uint8_t>> Build(std::int16_t cmd,
                                                          std::span<const std::uint8_t> payload);

    // Appends a server-to-client frame for `payloadSize` bytes of payload to `out` (a send queue
    // of frames back to back) and returns where the caller writes them; null, `out` unchanged,
    // when the payload exceeds MaxPayload. Inline: a crowded room appends over a hundred
    // thousand frames a tick.
    static std::uint8_t* AppendHeader(std::vector<std::uint8_t>& out, std::int16_t cmd, std::size_t payloadSize) {
        if (payloadSize > MaxPayload) {
            return nullptr;
        }
        const std::size_t at = out.size();
        out.resize(at + LengthSize + CmdSize + payloadSize);
        PutHeader(out.data() + at, static_cast<std::int32_t>(CmdSize + payloadSize), cmd);
        return out.data() + at + LengthSize + CmdSize;
    }
    // Writes a frame's length field and command at `at` (LengthSize + CmdSize bytes).
    static void PutHeader(std::uint8_t* at, std::int32_t lengthField, std::int16_t cmd) {
        const auto length = static_cast<std::uint32_t>(lengthField);
        const auto command = static_cast<std::uint16_t>(cmd);
        at[0] = static_cast<std::uint8_t>(length);
        at[1] = static_cast<std::uint8_t>(length >> 8);
        at[2] = static_cast<std::uint8_t>(length >> 16);
        at[3] = static_cast<std::uint8_t>(length >> 24);
        at[4] = static_cast<std::uint8_t>(command);
        at[5] = static_cast<std::uint8_t>(command >> 8);
    }

    // A complete client-to-server frame (used by test peers and tools speaking as a client).
    static std::vector<std::uint8_t> BuildClientFrame(std::int16_t cmd,
                                                      std::span<const std::uint8_t> payload);
};

}  // namespace sw
