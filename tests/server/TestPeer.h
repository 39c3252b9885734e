// A minimal client for the server tests, on plain POSIX sockets: writes client frames
// (length = 6 + payload) and reads server frames (length = 2 + payload). Every wait is bounded
// (a few seconds) so a missing reply fails the test instead of hanging it.
#pragma once

#include <google/protobuf/message_lite.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sw::test {

struct Frame {
    std::int16_t Cmd = 0;
    std::string Payload;

    template <typename Message>
    Message As() const {
        Message message;
        message.ParseFromString(Payload);
        return message;
    }
};

class TestPeer {
public:
    static constexpr int WaitMs = 5000;

    explicit TestPeer(std::uint16_t port);
    ~TestPeer();
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    bool IsConnected() const { return fd >= 0; }

    void Send(std::int16_t cmd, const google::protobuf::MessageLite& message);
    void SendEmpty(std::int16_t cmd);
    void SendRaw(std::span<const std::uint8_t> bytes);

    // The next frame, or nullopt when none arrives in time or the connection ends.
    std::optional<Frame> Receive();
    // The next frame of command `cmd`, skipping others; nullopt as above.
    std::optional<Frame> ReceiveCmd(std::int16_t cmd);
    // True when the server closes the connection (before any other frame arrives).
    bool WaitClosed();

    // Sends a ping and waits for its echo: every reply to what was sent before it has then
    // arrived, so the frames skipped on the way are returned.
    std::vector<Frame> Barrier();

private:
    bool ReadExact(std::uint8_t* out, std::size_t size);

    int fd = -1;
    std::int64_t nextPing = 1000;
};

}  // namespace sw::test
