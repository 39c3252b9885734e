// A tiny test peer on 127.0.0.1: listens on a free port, accepts one connection and sends or
// reads raw bytes with bounded waits. Plain POSIX sockets, so it shares nothing with the code
// under test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace sw::test {

inline constexpr int WaitMs = 5000;  // generous: loopback answers in microseconds

class LoopbackPeer {
public:
    LoopbackPeer() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 4) != 0) {
            throw std::runtime_error("test peer cannot listen");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~LoopbackPeer() {
        CloseConnection();
        ::close(listener);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    int Port() const { return port; }

    // Waits up to `timeoutMs` for the client to connect.
    bool Accept(int timeoutMs = WaitMs) {
        pollfd pfd{listener, POLLIN, 0};
        if (::poll(&pfd, 1, timeoutMs) != 1) return false;
        conn = ::accept(listener, nullptr, nullptr);
        int one = 1;
        ::setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return conn >= 0;
    }

    void Send(const std::vector<std::uint8_t>& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(conn, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) throw std::runtime_error("test peer send failed");
            sent += static_cast<std::size_t>(n);
        }
    }

    // Exactly `count` bytes, or nothing if they do not arrive in time or the client closed.
    std::optional<std::vector<std::uint8_t>> Read(std::size_t count) {
        std::vector<std::uint8_t> out(count);
        std::size_t got = 0;
        while (got < count) {
            pollfd pfd{conn, POLLIN, 0};
            if (::poll(&pfd, 1, WaitMs) != 1) return std::nullopt;
            ssize_t n = ::recv(conn, out.data() + got, count - got, 0);
            if (n <= 0) return std::nullopt;
            got += static_cast<std::size_t>(n);
        }
        return out;
    }

    // Bytes (or the client's close) are waiting to be read.
    bool Readable() const {
        pollfd pfd{conn, POLLIN, 0};
        return ::poll(&pfd, 1, 0) == 1;
    }

    // True once the client has closed its side (a read of zero bytes or a reset); bytes the
    // client wrote before closing are read and dropped on the way.
    bool SeesClientClose() {
        std::uint8_t bytes[4096];
        while (true) {
            pollfd pfd{conn, POLLIN, 0};
            if (::poll(&pfd, 1, WaitMs) != 1) return false;
            if (::recv(conn, bytes, sizeof bytes, 0) <= 0) return true;
        }
    }

    void CloseConnection() {
        if (conn >= 0) ::close(conn);
        conn = -1;
    }

    // Closes with a reset instead of an orderly shutdown, so the client's read fails.
    void ResetConnection() {
        linger hard{1, 0};
        ::setsockopt(conn, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        CloseConnection();
    }

private:
    int listener = -1;
    int conn = -1;
    int port = 0;
};

// A port on which nothing listens: bound once to learn a free number, then released.
inline int ClosedPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                       ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    ::close(s);
    if (!bound) throw std::runtime_error("no free loopback port");
    return ntohs(addr.sin_port);
}

// An incoming frame as the server writes it: length = 2 + payload, then command, then payload.
inline std::vector<std::uint8_t> ServerFrame(std::int16_t cmd, const std::vector<std::uint8_t>& payload) {
    auto length = static_cast<std::uint32_t>(2 + payload.size());
    std::vector<std::uint8_t> out(6 + payload.size());
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    out[4] = static_cast<std::uint8_t>(cmd);
    out[5] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(cmd) >> 8);
    for (std::size_t i = 0; i < payload.size(); ++i) out[6 + i] = payload[i];
    return out;
}

// Polls `done` until it holds or the wait runs out; no sleeping, the loop yields.
template <typename Pred>
bool WaitUntil(Pred done, int timeoutMs = WaitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace sw::test
