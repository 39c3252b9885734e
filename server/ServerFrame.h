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

    // A complete client-to-server frame (used by test peers and tools speaking as a client).
    static std::vector<std::uint8_t> BuildClientFrame(std::int16_t cmd,
                                                      std::span<const std::uint8_t> payload);
};

}  // namespace sw
