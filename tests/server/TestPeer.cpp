/*
 * Plays the client's side of the framed protocol over one loopback TCP socket. Messages are
 * serialized, wrapped by ServerFrame::BuildClientFrame and written out whole; incoming bytes are
 * gathered to an exact count, then cut into a command and a payload. A negative fd marks a peer
 * that did not connect: sending does nothing and Receive gives nullopt. Reads consume the stream
 * in order, so a frame that ReceiveCmd skips is gone for later calls.
 */
#include "tests/server/TestPeer.h"

#include "server/ServerFrame.h"

#include "Protocol.pb.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace sw::test {

TestPeer::TestPeer(std::uint16_t port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = -1;
        return;
    }
    // Without TCP_NODELAY the kernel may hold back a small frame until earlier data is
    // acknowledged, which would slow short exchanges.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

TestPeer::~TestPeer() {
    if (fd >= 0) {
        ::close(fd);
    }
}

void TestPeer::SendRaw(std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    while (fd >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; the default
        // SIGPIPE would end the whole test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return;  // the server closed the connection; the test sees it on the next read
        }
        sent += static_cast<std::size_t>(n);
    }
}

void TestPeer::Send(std::int16_t cmd, const google::protobuf::MessageLite& message) {
    const std::string bytes = message.SerializeAsString();
    SendRaw(ServerFrame::BuildClientFrame(
        cmd, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
}

void TestPeer::SendEmpty(std::int16_t cmd) {
    SendRaw(ServerFrame::BuildClientFrame(cmd, {}));
}

bool TestPeer::ReadExact(std::uint8_t* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        pollfd wait{fd, POLLIN, 0};
        // The limit starts again with each poll, so it bounds the silence between pieces, not the
        // time for the whole read.
        const int ready = ::poll(&wait, 1, WaitMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const ssize_t n = ::recv(fd, out + got, size - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<Frame> TestPeer::Receive() {
    if (fd < 0) {
        return std::nullopt;
    }
    std::uint8_t header[6];
    if (!ReadExact(header, sizeof header)) {
        return std::nullopt;
    }
    // Little-endian: the bytes 06 00 00 00 give 6, a two-byte command plus four payload bytes.
    const std::int32_t length = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8 |
        static_cast<std::uint32_t>(header[2]) << 16 | static_cast<std::uint32_t>(header[3]) << 24);
    // The length counts the command, so 2 means an empty payload. Checking it first keeps the
    // subtraction below from going negative.
    if (length < 2 || length > 2048) {
        throw std::runtime_error("server sent a frame length of " + std::to_string(length));
    }
    Frame frame;
    frame.Cmd = static_cast<std::int16_t>(header[4] | header[5] << 8);
    frame.Payload.resize(static_cast<std::size_t>(length - 2));
    if (!frame.Payload.empty() &&
        !ReadExact(reinterpret_cast<std::uint8_t*>(frame.Payload.data()), frame.Payload.size())) {
        return std::nullopt;
    }
    return frame;
}

std::optional<Frame> TestPeer::ReceiveCmd(std::int16_t cmd) {
    while (auto frame = Receive()) {
        if (frame->Cmd == cmd) {
            return frame;
        }
    }
    return std::nullopt;
}

bool TestPeer::WaitClosed() {
    if (fd < 0) {
        return true;
    }
    std::uint8_t byte = 0;
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, WaitMs) <= 0) {
        return false;
    }
    // The socket is readable both for data and for a close; only recv tells them apart, with 0 or
    // an error meaning closed.
    return ::recv(fd, &byte, 1, 0) <= 0;
}

std::vector<Frame> TestPeer::Barrier() {
    protocol::PingPong ping;
    // A new time for each barrier (1000, then 1001) keeps a late echo of an earlier ping from
    // ending this one.
    ping.set_time(nextPing++);
    Send(protocol::Ping, ping);
    std::vector<Frame> before;
    while (auto frame = Receive()) {
        if (frame->Cmd == protocol::Ping && frame->As<protocol::PingPong>().time() == ping.time()) {
            return before;
        }
        before.push_back(*frame);
    }
    throw std::runtime_error("no ping echo: the connection ended or the server did not answer");
}

}  // namespace sw::test
