/*
 * Drives one socket through a single connection attempt and then an endless read loop. Connect
 * leads to ConnectCallback, which starts Receive, and ReceiveCallback handles each completed read
 * and issues the next. Results go to the shared queue as packages. The atomic connectState settles
 * the race between the connection's completion and OnConnectTimeOut: whichever moves it away from
 * Pending queues the Connect notice.
 */
#include "net/XNet.h"

#include "platform/core/Log.h"

namespace sw {

namespace {

// Log lines one connection's dropped frames may cause.
constexpr int MaxDropLogs = 8;

bool IsLocalNotice(std::int16_t cmd) { return cmd == protocol::Connect || cmd == protocol::Disconnect; }

}  // namespace

XNet::XNet(PackageQueue& owner, std::unique_ptr<TcpSocket> socket)
    : clientIns(owner), client(std::move(socket)) {}

XNet::~XNet() { DisConnect(); }

bool XNet::IsConnected() const { return client && client->IsConnected(); }

void XNet::Connect(const std::string& ipAddress, int port) {
    isConnectTimeOut = false;
    Log::Info(ipAddress + " : " + std::to_string(port));
    EConnectState idle = EConnectState::Idle;
    // Idle is left once and never restored, so a second call fails here and leaves the first
    // attempt's state untouched.
    if (!connectState.compare_exchange_strong(idle, EConnectState::Pending)) {
        Log::Error("Connect: this transport has already been used; a new connection needs a new hub");
        return;
    }
    if (port < 1 || port > 65535) {
        Log::Error("Connect: port " + std::to_string(port) + " is out of range");
        connectState = EConnectState::Failed;
        // The flag is set before the notice is pushed, here and in the other outcomes, so whoever
        // takes the notice from the queue already sees the matching value.
        isConnectTimeOut = true;
        clientIns.Push(Package(protocol::Connect, std::uint8_t{0}));
        return;
    }
    client->Connect(ipAddress, static_cast<std::uint16_t>(port),
                    [this](const TcpResult& result) { ConnectCallback(result); });
}

void XNet::ConnectCallback(const TcpResult& result) {
    EConnectState pending = EConnectState::Pending;
    if (result.Status == ETcpStatus::Ok) {
        if (!connectState.compare_exchange_strong(pending, EConnectState::Connected)) {
            // Abandoned by the time-out, which already told the hub.
            client->Close();
            return;
        }
        isConnectTimeOut = false;
        Log::Info("Socket connected to " + client->RemoteEndpoint());
        // Queued before the first read is issued, so the Connect notice precedes every received
        // frame.
        clientIns.Push(Package(protocol::Connect, std::uint8_t{1}));
        Receive();
        return;
    }
    isConnectTimeOut = true;
    if (!connectState.compare_exchange_strong(pending, EConnectState::Failed)) return;
    Log::Error(result.Status == ETcpStatus::Aborted ? std::string("time out") : result.Message);
    clientIns.Push(Package(protocol::Connect, std::uint8_t{0}));
}

void XNet::OnConnectTimeOut() {
    EConnectState pending = EConnectState::Pending;
    // The state changes before Close, so a completion caused by closing no longer finds Pending
    // and queues no second notice. When the exchange fails, it writes the actual state into
    // pending, which the check at the end relies on.
    if (connectState.compare_exchange_strong(pending, EConnectState::TimedOut)) {
        isConnectTimeOut = true;
        Log::Error("ConnectTimeOut");
        client->Close();
        clientIns.Push(Package(protocol::Connect, std::uint8_t{0}));
        return;
    }
    if (pending == EConnectState::Failed) Log::Info("ConnectTimeOut");
}

void XNet::Receive() {
    // A fresh state expects a 4-byte length field first.
    state = StateObject{};
    client->ReadSome(state.NextRead(), [this](const TcpResult& result) { ReceiveCallback(result); });
}

void XNet::ReceiveCallback(const TcpResult& result) {
    switch (result.Status) {
        case ETcpStatus::Aborted:
            return;  // closed by the owner: it knows
        case ETcpStatus::Closed:
            Lost();
            return;
        case ETcpStatus::Failed:
            Log::Error(result.Message);
            Lost();
            return;
        case ETcpStatus::Ok:
            break;
    }
    // For the length bytes 07 00 00 00 the first completion returns NeedMore and the next read
    // asks for 7 bytes; once they are in, Frame is returned with a command and 5 payload bytes.
    EFrameStep step = state.Complete(result.Bytes);
    if (step == EFrameStep::BadLength) {
        Log::Error("bad frame length " + std::to_string(state.BadLengthValue()) + ", closing the connection");
        Lost();
        return;
    }
    if (step == EFrameStep::Frame) {
        // FromBody copies the body, which has to happen before the next read overwrites the
        // buffer.
        Package pkg = Package::FromBody(state.Body());
        pkg.SetReceivedAt(std::chrono::steady_clock::now());
        if (IsLocalNotice(pkg.GetCmd())) {
            // Only this transport makes connection notices; one from the server would show a
            // failure (or restart) while the socket is fine.
            if (localNoticesDropped++ < MaxDropLogs) {
                Log::Error("received a frame with the local command " + std::to_string(pkg.GetCmd()) + ", dropped");
            }
        } else {
            clientIns.Push(std::move(pkg));
        }
    }
    // Reached after partial fields, frames and dropped notices alike; without it reception would
    // stop. Bad lengths and lost connections return earlier and so end the loop.
    client->ReadSome(state.NextRead(), [this](const TcpResult& next) { ReceiveCallback(next); });
}

void XNet::SendCallback(const TcpResult& result) {
    if (result.Status == ETcpStatus::Failed) Log::Error(result.Message);
}

void XNet::Send(std::vector<std::uint8_t> data) {
    client->Write(std::move(data), [this](const TcpResult& result) { SendCallback(result); });
}

void XNet::DisConnect() {
    if (client) client->Close();
}

void XNet::Lost() {
    client->Close();
    // The exchange lets only the first call queue the notice.
    if (!disconnectQueued.exchange(true)) clientIns.Push(Package(protocol::Disconnect, std::vector<std::uint8_t>{}));
}

}  // namespace sw
