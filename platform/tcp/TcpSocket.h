// The one TCP connection of a client, as the game logic sees it: IPv4, no-delay, asynchronous
// connect, read and write. Completions run on the socket's own worker thread, never on the
// caller's; the calls themselves are made from one owning thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sw {

enum class ETcpStatus {
    Ok,       // the operation completed
    Closed,   // the peer closed the connection (a read of zero bytes)
    Aborted,  // the owner closed the socket while the operation was pending
    Failed,   // any other error; Message says which
};

struct TcpResult {
    ETcpStatus Status = ETcpStatus::Ok;
    std::size_t Bytes = 0;  // bytes transferred (reads and writes)
    std::string Message;    // error text when not Ok
};

class TcpSocket {
public:
    using Completion = std::function<void(const TcpResult&)>;

    virtual ~TcpSocket() = default;

    // Resolves `host` (a name or a dotted address) to IPv4 and connects. `done` runs once.
    virtual void Connect(const std::string& host, std::uint16_t port, Completion done) = 0;
    // Reads at most `into.size()` bytes (at least one unless the read fails or the peer closed).
    // `into` must stay valid until `done` runs. Only one read may be outstanding.
    virtual void ReadSome(std::span<std::uint8_t> into, Completion done) = 0;
    // Writes the whole frame. Frames go out in the order of the calls, never interleaved.
    // `failed` (optional) runs only when the frame does not go out: the write failed, or the
    // socket was closed while it waited. A frame that goes out reports nothing, so a write that
    // finds the connection idle is done on the caller's thread and never wakes the worker.
    virtual void Write(std::vector<std::uint8_t> frame, Completion failed = {}) = 0;
    // Shuts the connection down in both directions and closes it; errors are swallowed.
    // Pending operations complete with Aborted. Safe to call more than once and from a completion.
    virtual void Close() = 0;

    // True from a successful connect until the connection is closed, lost or fails a read/write.
    virtual bool IsConnected() const = 0;
    // "address:port" of the peer, empty when not connected.
    virtual std::string RemoteEndpoint() const = 0;
};

class TcpNetworkPool;

// While one exists, every socket CreateTcpSocket() makes runs its completions on one of this
// object's network threads (`threads`, at least one), shared with the other sockets: many
// clients in one process, no thread per socket. Sockets are dealt to the threads in turn; each
// socket keeps its thread for its life. A thread starts with the first socket that uses it and
// ends when the last of its sockets and this object are gone. One at a time: a newer one
// replaces an older one for new sockets.
class SharedTcpThread {
public:
    explicit SharedTcpThread(int threads = 1);
    ~SharedTcpThread();
    SharedTcpThread(const SharedTcpThread&) = delete;
    SharedTcpThread& operator=(const SharedTcpThread&) = delete;

private:
    std::shared_ptr<TcpNetworkPool> pool;
};

// The Asio implementation: the socket's own io_context and worker thread, or one of the shared
// threads of a live SharedTcpThread. Destroying the socket closes it; no completion runs after the
// destructor returns.
std::unique_ptr<TcpSocket> CreateTcpSocket();

}  // namespace sw
