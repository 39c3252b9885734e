// The socket transport of the hub: connects, cuts the incoming byte stream into packages and
// writes outgoing frames. It never calls game code: everything it learns - a frame arrived, the
// connection came up, failed or closed - becomes a Package on the owner's receive queue.
#pragma once

#include "net/PackageQueue.h"
#include "net/StateObject.h"
#include "platform/tcp/TcpSocket.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sw {

class XNet {
public:
    static constexpr float ConnectTimeOut = 5.0f;  // seconds until the hub looks at an attempt
    static constexpr int RecvMaxBufSize = static_cast<int>(StateObject::RecvMaxBufSize);

    // `clientIns` is the owner's receive queue and must outlive this transport.
    explicit XNet(PackageQueue& clientIns, std::unique_ptr<TcpSocket> socket = CreateTcpSocket());
    ~XNet();
    XNet(const XNet&) = delete;
    XNet& operator=(const XNet&) = delete;

    bool IsConnected() const;
    // Begins connecting; the outcome arrives as a Connect package (byte 1 or 0). One attempt only.
    void Connect(const std::string& ipAddress, int port);
    // Begins writing one complete frame; frames go out in call order.
    void Send(std::vector<std::uint8_t> data);
    // Shuts the connection down and closes it; errors are ignored. No notice is queued.
    void DisConnect();
    // Called by the hub once ConnectTimeOut has passed: an attempt still pending is abandoned and
    // reported as failed. A failure already reported is not reported again.
    void OnConnectTimeOut();
    // Set when the attempt ended without a connection (failed or abandoned).
    bool IsConnectTimeOut() const { return isConnectTimeOut; }

    // Frames and bytes that crossed this connection (bytes with their length headers).
    struct Traffic {
        std::uint64_t FramesIn = 0, BytesIn = 0, FramesOut = 0, BytesOut = 0;
    };
    Traffic GetTraffic() const {
        return {framesIn.load(), bytesIn.load(), framesOut.load(), bytesOut.load()};
    }

private:
    enum class EConnectState { Idle, Pending, Connected, Failed, TimedOut };

    void ConnectCallback(const TcpResult& result);
    void Receive();
    void ReceiveCallback(const TcpResult& result);
    // A frame that did not go out (the socket only reports those).
    void SendCallback(const TcpResult& result);
    // Ends the receive loop for good: closes the socket and queues the one Disconnect notice.
    void Lost();

    PackageQueue& clientIns;
    StateObject state;  // worker thread only, one outstanding read at a time
    int localNoticesDropped = 0;  // worker thread only
    std::atomic<EConnectState> connectState{EConnectState::Idle};
    std::atomic<bool> isConnectTimeOut{false};
    std::atomic<bool> disconnectQueued{false};
    std::atomic<std::uint64_t> framesIn{0}, bytesIn{0}, framesOut{0}, bytesOut{0};
    std::unique_ptr<TcpSocket> client;  // last: destroyed first, so no completion outlives the rest
};

}  // namespace sw
