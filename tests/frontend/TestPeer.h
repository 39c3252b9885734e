// A tiny game-server stand-in for the front-end tests: listens on 127.0.0.1 (port 0), accepts
// the client's one connection and speaks the frames both ways. Client frames carry the whole
// frame length (6 + payload); frames sent from here carry 2 + payload, as the server does.
#pragma once

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace sw::test {

struct PeerFrame {
    std::int16_t Cmd = 0;
    std::string Data;
};

class TestPeer {
public:
    TestPeer();
    ~TestPeer();

    std::uint16_t Port() const { return port; }
    bool Connected() const { return socket.has_value(); }

    // Accepts a pending connection and cuts every complete frame that has arrived, waiting at
    // most `wait` for the socket to become readable (I/O wait, not a clock step).
    void Poll(std::chrono::milliseconds wait = std::chrono::milliseconds(2));

    // Frames cut on the current connection, taken or not (a new connection starts again at 0).
    std::uint64_t FramesCut() const { return framesCut; }
    // Frames received so far, oldest first; Take removes and returns the oldest of a command.
    const std::deque<PeerFrame>& Frames() const { return frames; }
    std::optional<PeerFrame> Take(std::int16_t cmd);

    void Send(std::int16_t cmd, const std::string& payload);
    void Close();
    // Drops the connection and everything received, ready to accept the next client.
    void Reset();

private:
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor;
    std::optional<asio::ip::tcp::socket> socket;
    std::uint16_t port = 0;
    std::vector<std::uint8_t> pending;
    std::deque<PeerFrame> frames;
    std::uint64_t framesCut = 0;
};

}  // namespace sw::test
