#include "tests/frontend/TestPeer.h"

#include <poll.h>

#include <cstring>
#include <stdexcept>

namespace sw::test {

namespace {

// A closed connection counts as readable too, so the read that follows gets to report the end.
bool Readable(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

}  // namespace

TestPeer::TestPeer() : acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    acceptor.non_blocking(true);
    port = acceptor.local_endpoint().port();
}

TestPeer::~TestPeer() { Close(); }

void TestPeer::Poll(std::chrono::milliseconds wait) {
    if (!socket) {
        if (!Readable(acceptor.native_handle(), wait)) {
            return;
        }
        asio::error_code ec;
        asio::ip::tcp::socket s(io);
        acceptor.accept(s, ec);
        if (ec) {
            return;
        }
        s.set_option(asio::ip::tcp::no_delay(true));
        s.non_blocking(true);
        socket.emplace(std::move(s));
        framesCut = 0;
        wait = std::chrono::milliseconds(0);
    }
    if (!Readable(socket->native_handle(), wait)) {
        return;
    }
    std::uint8_t buf[4096];
    bool peerGone = false;
    for (;;) {
        asio::error_code ec;
        const std::size_t n = socket->read_some(asio::buffer(buf), ec);
        if (ec == asio::error::eof || ec == asio::error::connection_reset) {
            peerGone = true;
            break;
        }
        if (ec || n == 0) {
            break;
        }
        pending.insert(pending.end(), buf, buf + n);
    }
    // Client frame: int32 LE total length (header included), int16 LE command, payload.
    while (pending.size() >= 6) {
        std::int32_t total = 0;
        std::memcpy(&total, pending.data(), 4);
        if (total < 6 || total > 1 << 20) {
            throw std::runtime_error("test peer: bad client frame length " + std::to_string(total));
        }
        if (pending.size() < static_cast<std::size_t>(total)) {
            break;
        }
        PeerFrame f;
        std::memcpy(&f.Cmd, pending.data() + 4, 2);
        f.Data.assign(reinterpret_cast<const char*>(pending.data()) + 6, static_cast<std::size_t>(total) - 6);
        frames.push_back(std::move(f));
        ++framesCut;
        pending.erase(pending.begin(), pending.begin() + total);
    }
    if (peerGone) {
        // The client went away: be ready for the next one (a restart makes a new hub).
        Close();
        pending.clear();
    }
}

// Removes only the oldest frame with this command; others, such as pings, keep their place.
std::optional<PeerFrame> TestPeer::Take(std::int16_t cmd) {
    for (auto it = frames.begin(); it != frames.end(); ++it) {
        if (it->Cmd == cmd) {
            PeerFrame f = *it;
            frames.erase(it);
            return f;
        }
    }
    return std::nullopt;
}

void TestPeer::Send(std::int16_t cmd, const std::string& payload) {
    if (!socket) {
        throw std::runtime_error("test peer: no client connected");
    }
    // Server frame: int32 LE length of command + payload, int16 LE command, payload.
    std::string frame(6 + payload.size(), '\0');
    // Unlike the client's length, this leaves out its own four bytes: a three-byte payload gives 5
    // in a frame of 9 bytes.
    const std::int32_t len = static_cast<std::int32_t>(2 + payload.size());
    std::memcpy(frame.data(), &len, 4);
    std::memcpy(frame.data() + 4, &cmd, 2);
    std::memcpy(frame.data() + 6, payload.data(), payload.size());
    // Blocking for the write, so a full send buffer waits instead of failing. Poll's read loop
    // needs non-blocking mode back to come to an end.
    socket->non_blocking(false);
    asio::write(*socket, asio::buffer(frame));
    socket->non_blocking(true);
}

void TestPeer::Close() {
    if (socket) {
        asio::error_code ec;
        socket->shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        socket->close(ec);
        socket.reset();
    }
}

}  // namespace sw::test

namespace sw::test {

void TestPeer::Reset() {
    Close();
    pending.clear();
    frames.clear();
    framesCut = 0;
}

}  // namespace sw::test
