// The frame format as the server sees it. Client to server: int32 length = 6 + payload (the
// whole frame), int16 command, payload. Server to client: int32 length = 2 + payload (command
// and payload only), int16 command, payload. Little-endian. Both directions carry a body
// (command + payload) of 2 to 2048 bytes, the client's receive limit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace sw {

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

    // The command of a received body (at least MinBody bytes).
    static std::int16_t Cmd(std::span<const std::uint8_t> body);

    // A complete server-to-client frame; nullopt when the payload exceeds MaxPayload, because
    // the client would drop the connection on it.
    static std::optional<std::vector<std::uint8_t>> Build(std::int16_t cmd,
                                                          std::span<const std::uint8_t> payload);

    // Appends a complete server-to-client frame to `out` (a send queue of frames back to back);
    // false, `out` unchanged, when the payload exceeds MaxPayload. Inline: a crowded room
    // appends over a hundred thousand frames a tick.
    static bool Append(std::vector<std::uint8_t>& out, std::int16_t cmd, std::span<const std::uint8_t> payload) {
        std::uint8_t* at = AppendHeader(out, cmd, payload.size());
        if (at && !payload.empty()) {
            std::memcpy(at, payload.data(), payload.size());
        }
        return at != nullptr;
    }
    // Appends a server-to-client frame for `payloadSize` bytes of payload and returns where the
    // caller writes them; null, `out` unchanged, when too large.
    static std::uint8_t* AppendHeader(std::vector<std::uint8_t>& out, std::int16_t cmd, std::size_t payloadSize) {
        if (payloadSize > MaxPayload) {
            return nullptr;
        }
        const std::size_t at = out.size();
        out.resize(at + LengthSize + CmdSize + payloadSize);
        std::uint8_t* frame = out.data() + at;
        const auto length = static_cast<std::uint32_t>(CmdSize + payloadSize);
        const auto command = static_cast<std::uint16_t>(cmd);
        frame[0] = static_cast<std::uint8_t>(length);
        frame[1] = static_cast<std::uint8_t>(length >> 8);
        frame[2] = static_cast<std::uint8_t>(length >> 16);
        frame[3] = static_cast<std::uint8_t>(length >> 24);
        frame[4] = static_cast<std::uint8_t>(command);
        frame[5] = static_cast<std::uint8_t>(command >> 8);
        return frame + LengthSize + CmdSize;
    }

    // A complete client-to-server frame (used by test peers and tools speaking as a client).
    static std::vector<std::uint8_t> BuildClientFrame(std::int16_t cmd,
                                                      std::span<const std::uint8_t> payload);
};

}  // namespace sw
