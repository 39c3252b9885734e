// One client connection: reads frames (length, then body), hands each command and payload to
// its owner, and writes reply frames in order. A length outside the frame bounds, a read error
// or the peer closing ends this connection only. All of it runs on the server's network thread.
#pragma once

#include "server/SessionState.h"

#include <asio.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace google::protobuf {
class MessageLite;
}

namespace sw {

class Session : public std::enable_shared_from_this<Session> {
public:
    using PackageHandler =
        std::function<void(Session&, std::int16_t cmd, std::span<const std::uint8_t> payload)>;
    using CloseHandler = std::function<void(Session&)>;

    // Frames queued for a client that does not read; beyond this the connection is dropped.
    static constexpr std::size_t MaxQueuedFrames = 1024;
    // Frames handed to the socket in one write (the system's limit of buffers per call is 1024).
    static constexpr std::size_t MaxFramesPerWrite = 256;

    Session(std::uint64_t id, asio::ip::tcp::socket socket, PackageHandler onPackage, CloseHandler onClose);

    void Start();
    // Queues one frame; false (logged) when the payload does not fit a frame or the connection
    // is closed.
    bool Send(std::int16_t cmd, std::span<const std::uint8_t> payload);
    bool Send(std::int16_t cmd, const google::protobuf::MessageLite& message);
    // While held, no further frame is read: a command waiting for the database keeps the
    // commands behind it waiting too, so a connection's commands act in the order they came.
    // Holds nest; the last release reads on.
    void HoldInput() { ++holds; }
    void ReleaseInput();
    // Closes the socket and tells the owner, once.
    void Close(std::string_view reason);

    std::uint64_t Id() const { return id; }
    const std::string& Peer() const { return peer; }
    bool IsOpen() const { return open; }
    // The next Send would find MaxQueuedFrames waiting and close the connection.
    bool QueueFull() const { return outgoing.size() >= MaxQueuedFrames; }

    SessionState State;

private:
    void ReadLength();
    void ReadBody(std::size_t size);
    void WriteNext();
    // Hands the frame in the buffer (if any) to the owner and reads on, unless input is held.
    void Deliver();

    std::uint64_t id;
    asio::ip::tcp::socket socket;
    PackageHandler onPackage;
    CloseHandler onClose;
    std::string peer;
    bool open = true;
    std::array<std::uint8_t, 4> lengthField{};
    std::array<std::uint8_t, 2048> body{};
    std::deque<std::vector<std::uint8_t>> outgoing;
    bool writing = false;
    int holds = 0;
    bool readWaiting = false;             // reading on was put off by a hold
    std::optional<std::size_t> heldBody;  // size of a received body not handed on yet
};

}  // namespace sw
