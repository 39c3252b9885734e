// One client connection: reads what the socket has into a buffer (one read each time it is
// readable), cuts the frames out of it and hands each command and payload to its owner, and
// writes reply frames in order. A length outside the frame bounds, a read error or the peer
// closing ends this connection only. All of it runs on the server's network thread.
#pragma once

#include "server/SessionNetSim.h"
#include "server/SessionState.h"
#include "platform/tcp/NetSimSettings.h"

#include <asio.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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
    // A send buffer that grew beyond this for a burst is given back once its write is done.
    static constexpr std::size_t KeptBufferBytes = std::size_t{64} * 1024;
    // What one read takes at most. Always more than a frame, so the rest of a frame begun at
    // the end of the last read fits behind it.
    static constexpr std::size_t ReadBufferBytes = std::size_t{8} * 1024;
    // Frames handed on in one go before other connections get their turn (a read of small
    // frames holds hundreds).
    static constexpr int FramesPerTurn = 64;

    Session(std::uint64_t id, asio::ip::tcp::socket socket, PackageHandler onPackage, CloseHandler onClose);

    // Before Start: the frames of this connection, both ways, cross the network simulator.
    void SimulateNetwork(const NetSimSettings& settings);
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
    const std::string& Peer() const { return peer; }        // address:port
    const std::string& Address() const { return address; }  // address only
    bool IsOpen() const { return open; }
    // The next Send would find MaxQueuedFrames waiting and close the connection.
    bool QueueFull() const {
        return queuedFrames + writingFrames + (sim ? sim->HeldOutFrames() : 0) >= MaxQueuedFrames;
    }

    SessionState State;

private:
    void ReadSome();
    void WriteNext();
    // Hands the whole frames in the read buffer to the owner, then reads on; stops while input
    // is held.
    void Deliver();

    // Frames go out back to back in one buffer: `queued` collects what is sent while `written`
    // is on its way, and the next write takes all of it at once (one system call where a crowd
    // sends hundreds of small frames a tick, and no allocation per frame).
    // Room for a frame of `payloadSize` bytes at the end of `queued`, behind its header, or null
    // (logged) when the connection is closed, the payload does not fit a frame, or the client
    // does not read (the connection then closes). FinishFrame starts the write if none is on.
    std::uint8_t* BeginFrame(std::int16_t cmd, std::size_t payloadSize);
    void FinishFrame();
    // With the simulator: the frames cut from a read are held instead of handed on.
    void HoldCutFrames();
    // With the simulator: writes the outgoing frames that are due, hands on the incoming ones
    // that are due (as Deliver does: holds and turns), closes once the client's end is due, and
    // waits for what comes next.
    void PumpSim();
    void WriteDueSim();  // the outgoing frames due now join the writes
    void ArmSim();       // the simulator wakes PumpSim when the next thing is due

    std::uint64_t id;
    // What every Send reads and changes, side by side (a crowd sends to hundreds of sessions in
    // turn, so each send's state should cost one cache line, not several).
    bool open = true;
    bool writing = false;
    std::size_t queuedFrames = 0;
    std::size_t writingFrames = 0;
    std::vector<std::uint8_t> queued;
    std::vector<std::uint8_t> written;

    asio::ip::tcp::socket socket;
    PackageHandler onPackage;
    CloseHandler onClose;
    std::string peer;
    std::string address;
    // Received bytes not handed on yet are inbox[inStart, inEnd).
    std::array<std::uint8_t, ReadBufferBytes> inbox{};
    std::size_t inStart = 0;
    std::size_t inEnd = 0;
    int holds = 0;
    bool readWaiting = false;  // handing on was put off by a hold
    std::size_t frameBegin = 0;  // where the frame being built starts in `queued`
    std::unique_ptr<SessionNetSim> sim;
    bool simReadPaused = false;  // the simulator holds too much of this client's input
};

}  // namespace sw
