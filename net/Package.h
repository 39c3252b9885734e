// One framed network message in memory: a signed 16-bit command and its payload bytes.
// Outgoing frames count their length over the whole frame (6 + payload); incoming frames count
// only command and payload (2 + payload). All integers on the wire are little-endian.
#pragma once

#include "Protocol.pb.h"

#include <google/protobuf/message_lite.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sw {

class Package {
public:
    static constexpr std::size_t SendHeaderSize = 6;  // length (4) + command (2)
    static constexpr std::size_t CmdSize = 2;
    // The largest payload a frame to the server may carry: the server takes bodies (command and
    // payload) of at most 2048 bytes and closes the connection on a longer one.
    static constexpr std::size_t MaxSendPayload = 2048 - CmdSize;

    Package() = default;
    // A command and a payload (an absent payload is an empty one).
    Package(protocol::EClientMsg cmd, std::vector<std::uint8_t> data);
    Package(protocol::EClientMsg cmd, std::span<const std::uint8_t> data);
    // `message` serialised as the payload of `cmd`: the one way a message becomes a package to
    // send. None (logged) when it does not serialise or is longer than MaxSendPayload, so the
    // caller sends nothing rather than a partial frame or one that would cost the connection.
    static std::optional<Package> FromMessage(protocol::EClientMsg cmd, const google::protobuf::MessageLite& message);
    // A command with a one-byte payload (the local connect notice).
    Package(protocol::EClientMsg cmd, std::uint8_t oneByte);
    // A received frame body: command in the first two bytes, a fresh copy of the rest as payload.
    // `body` must hold at least the two command bytes.
    static Package FromBody(std::span<const std::uint8_t> body);

    std::int16_t GetCmd() const { return cmd; }
    // When the socket thread cut a received frame (monotonic clock); unset for other packages.
    std::chrono::steady_clock::time_point ReceivedAt() const { return receivedAt; }
    void SetReceivedAt(std::chrono::steady_clock::time_point at) { receivedAt = at; }
    const std::vector<std::uint8_t>& GetData() const { return data; }

    // The complete outgoing frame, in one array of exactly its size.
    static std::vector<std::uint8_t> BuildSendPackage(protocol::EClientMsg cmd,
                                                      std::span<const std::uint8_t> data);
    static std::vector<std::uint8_t> BuildSendPackage(const Package& pkg);

private:
    std::int16_t cmd = 0;
    std::vector<std::uint8_t> data;
    std::chrono::steady_clock::time_point receivedAt{};
};

}  // namespace sw
