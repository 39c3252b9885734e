#include "server/GateListener.h"

#include "server/ServerLog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>

namespace sw {

namespace {

// The text of errno, through std::error_code (strerror may share one buffer between threads,
// and the gate's workers and acceptor run on several).
std::string ErrnoText() { return std::generic_category().message(errno); }

using Clock = std::chrono::steady_clock;

// Refused connections waiting for their peer to close; beyond this a refusal closes at once.
constexpr std::size_t MaxClosing = 256;
constexpr auto ClosingTime = std::chrono::seconds(1);

constexpr char QueueFullAnswer[] =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n"
    "Retry-After: 1\r\nConnection: close\r\n\r\nbusy";
constexpr char TooManyAnswer[] =
    "HTTP/1.1 429 Too Many Requests\r\nContent-Type: text/plain\r\nContent-Length: 20\r\n"
    "Retry-After: 1\r\nConnection: close\r\n\r\ntoo many connections";
constexpr char TimeoutAnswer[] =
    "HTTP/1.1 408 Request Timeout\r\nContent-Type: text/plain\r\nContent-Length: 7\r\n"
    "Connection: close\r\n\r\ntimeout";

// Waits until `socket` is ready for `events` or `until` passes; true when ready (or broken:
// the read or write that follows tells which).
bool WaitUntil(int socket, short events, Clock::time_point until) {
    for (;;) {
        const auto now = Clock::now();
        if (now >= until) {
            return false;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        pollfd wait{socket, events, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

void AddressOf(const sockaddr_storage& from, std::string& address, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (from.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(from);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (from.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(from);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    address = text[0] ? text : "unknown";
}

// One request's socket as cpp-httplib reads and writes it: reads are buffered (its line reader
// asks for one byte at a time) and end at the request's deadline or its byte limit; a request
// cut at the deadline is answered 408, and nothing else is written after that.
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(int socket, const std::string& address, int port, const GateLimits& limits)
        : fd(socket),
          address(address),
          port(port),
          limits(limits),
          deadline(Clock::now() + limits.RequestDeadline) {}

    bool TimedOut() const { return timedOut; }

    bool is_readable() const override {
        return start < end || (!failed && WaitUntil(fd, POLLIN, deadline));
    }
    bool is_writable() const override {
        return !failed && WaitUntil(fd, POLLOUT, Clock::now() + limits.WriteTimeout);
    }

    ssize_t read(char* ptr, size_t size) override {
        if (start == end) {
            if (failed || received >= limits.MaxRequestBytes) {
                failed = true;
                return -1;
            }
            if (!WaitUntil(fd, POLLIN, deadline)) {
                TimeOut();
                return -1;
            }
            const std::size_t room = std::min(buffer.size(), limits.MaxRequestBytes - received);
            ssize_t got = 0;
            do {
                got = ::recv(fd, buffer.data(), room, 0);
            } while (got < 0 && errno == EINTR);
            if (got <= 0) {
                return got;
            }
            received += static_cast<std::size_t>(got);
            start = 0;
            end = static_cast<std::size_t>(got);
        }
        const std::size_t taken = std::min(size, end - start);
        std::memcpy(ptr, buffer.data() + start, taken);
        start += taken;
        return static_cast<ssize_t>(taken);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) {
            return -1;
        }
        ssize_t sent = 0;
        do {
            sent = ::send(fd, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent < 0 ? -1 : sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& remotePort) const override {
        ip = address;
        remotePort = port;
    }
    void get_local_ip_and_port(std::string& ip, int& localPort) const override {
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        ip.clear();
        localPort = 0;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
            AddressOf(local, ip, localPort);
        }
    }
    socket_t socket() const override { return fd; }

private:
    void TimeOut() {
        if (failed) {
            return;
        }
        timedOut = true;
        const std::size_t size = sizeof TimeoutAnswer - 1;
        std::size_t sent = 0;
        while (sent < size && is_writable()) {
            const ssize_t n = ::send(fd, TimeoutAnswer + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0 && errno != EINTR) {
                break;
            }
            sent += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        failed = true;
    }

    const int fd;
    const std::string& address;
    const int port;
    const GateLimits& limits;
    const Clock::time_point deadline;
    std::array<char, 4096> buffer{};
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t received = 0;
    bool failed = false;
    bool timedOut = false;
};

}  // namespace

GateListener::GateListener(GateLimits givenLimits) : limits(std::move(givenLimits)) {}

GateListener::~GateListener() {
    Close();
}

std::optional<std::uint16_t> GateListener::Open(const std::string& bindAddress, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (::getaddrinfo(bindAddress.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        ServerLog::Error("cannot listen for HTTP on " + bindAddress + ":" + std::to_string(port) +
                         ": not an address");
        return std::nullopt;
    }
    std::string why = "no address";
    for (addrinfo* at = found; at && listening < 0; at = at->ai_next) {
        const int sock =
            ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
        if (sock < 0) {
            why = ErrnoText();
            continue;
        }
        // SO_REUSEADDR alone: a quick restart binds again, but a second server does not share
        // the port without an error (which SO_REUSEPORT would allow).
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The system's largest backlog: hundreds of clients starting at once (a load test)
        // would otherwise have their connection requests dropped by the kernel.
        if (::bind(sock, at->ai_addr, at->ai_addrlen) != 0 || ::listen(sock, SOMAXCONN) != 0) {
            why = ErrnoText();
            ::close(sock);
            continue;
        }
        listening = sock;
    }
    ::freeaddrinfo(found);
    if (listening < 0) {
        ServerLog::Error("cannot listen for HTTP on " + bindAddress + ":" + std::to_string(port) + ": " +
                         why);
        return std::nullopt;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    std::string ignored;
    int boundPort = 0;
    if (::getsockname(listening, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
        AddressOf(bound, ignored, boundPort);
    }
    return static_cast<std::uint16_t>(boundPort);
}

bool GateListener::Run() {
    int wake[2];
    if (listening < 0 || acceptor.joinable() || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ServerLog::Error("HTTP gate: cannot start its threads");
        return false;
    }
    wakeRead = wake[0];
    wakeWrite = wake[1];
    for (int i = 0; i < std::max(1, limits.Workers); ++i) {
        workers.emplace_back([this] { Work(); });
    }
    acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

void GateListener::Close() {
    if (acceptor.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const auto written = ::write(wakeWrite, &stop, 1);
        acceptor.join();
    }
    {
        std::lock_guard lock(mutex);
        stopping = true;
        for (const Job& job : queue) {
            ::close(job.Socket);
        }
        queue.clear();
        // A worker closes its socket only after taking it out of `reading` (under the lock), so
        // these numbers are still the workers' sockets.
        for (const int socket : reading) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    jobReady.notify_all();
    for (auto& worker : workers) {
        worker.join();
    }
    workers.clear();
    for (int* fd : {&listening, &wakeRead, &wakeWrite}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    const std::lock_guard lock(mutex);
    if (!closed && (refused > 0 || timedOut > 0)) {
        ServerLog::Info("HTTP gate: " + std::to_string(refused) + " connection(s) refused, " +
                        std::to_string(timedOut) + " request(s) cut at their deadline");
    }
    closed = true;
    inGate.clear();
    serving.clear();
}

std::uint64_t GateListener::Refused() const {
    std::lock_guard lock(mutex);
    return refused;
}

std::uint64_t GateListener::TimedOut() const {
    std::lock_guard lock(mutex);
    return timedOut;
}

std::size_t GateListener::Waiting() const {
    std::lock_guard lock(mutex);
    return queue.size();
}

std::size_t GateListener::Serving() const {
    std::lock_guard lock(mutex);
    return reading.size();
}

void GateListener::AcceptLoop() {
    for (;;) {
        std::array<pollfd, 2> wait{{{listening, POLLIN, 0}, {wakeRead, POLLIN, 0}}};
        // Refused connections are not polled themselves: while there are any, the loop looks at
        // them every few milliseconds.
        const int timeout = closing.empty() ? -1 : 20;
        const int ready = ::poll(wait.data(), wait.size(), timeout);
        if (ready < 0 && errno != EINTR) {
            ServerLog::Error(std::string("HTTP gate: poll failed: ") + ErrnoText());
            break;
        }
        if (wait[1].revents != 0) {
            break;
        }
        if (wait[0].revents & POLLIN) {
            AcceptReady();
        }
        DrainClosing(false);
    }
    DrainClosing(true);
}

void GateListener::AcceptReady() {
    for (;;) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const int socket = ::accept4(listening, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors and the like: wait a moment instead of spinning on it.
                ServerLog::Error(std::string("HTTP gate: accept failed: ") + ErrnoText());
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return;
        }
        Job job{socket, {}, 0};
        AddressOf(from, job.Address, job.Port);
        const char* answer = nullptr;
        {
            std::lock_guard lock(mutex);
            std::size_t& ofAddress = inGate[job.Address];
            if (queue.size() >= limits.MaxQueued) {
                answer = QueueFullAnswer;
            } else if (ofAddress >= limits.ConnectionsPerAddress) {
                answer = TooManyAnswer;
            }
            if (answer) {
                ++refused;
                if (ofAddress == 0) {
                    inGate.erase(job.Address);
                }
            } else {
                ++ofAddress;
                queue.push_back(std::move(job));
            }
        }
        if (answer) {
            Refuse(socket, answer);
        } else {
            jobReady.notify_one();
        }
    }
}

void GateListener::Refuse(int socket, const char* answer) {
    // What the client sent already is read first: closing a socket with unread bytes resets
    // the connection, and the client would see the reset instead of the answer.
    std::array<char, 2048> sink{};
    while (::recv(socket, sink.data(), sink.size(), MSG_DONTWAIT) > 0) {
    }
    [[maybe_unused]] const auto sent =
        ::send(socket, answer, std::strlen(answer), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(socket, SHUT_WR);
    if (closing.size() >= MaxClosing) {
        ::close(socket);
        return;
    }
    closing.push_back({socket, Clock::now() + ClosingTime});
}

void GateListener::DrainClosing(bool stopping) {
    const auto now = Clock::now();
    std::array<char, 2048> sink{};
    std::erase_if(closing, [&](const Closing& entry) {
        bool done = stopping || now >= entry.Until;
        while (!done) {
            const ssize_t got = ::recv(entry.Socket, sink.data(), sink.size(), MSG_DONTWAIT);
            if (got > 0) {
                continue;
            }
            done = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
            break;
        }
        if (done) {
            ::close(entry.Socket);
        }
        return done;
    });
}

std::optional<GateListener::Job> GateListener::TakeJob() {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        int& held = serving[it->Address];
        if (held < limits.WorkersPerAddress) {
            ++held;
            Job job = std::move(*it);
            queue.erase(it);
            return job;
        }
    }
    return std::nullopt;
}

void GateListener::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            for (;;) {
                if (stopping) {
                    return;
                }
                if (auto taken = TakeJob()) {
                    job = std::move(*taken);
                    break;
                }
                jobReady.wait(lock);
            }
            reading.insert(job.Socket);
        }
        Serve(job);
        {
            std::lock_guard lock(mutex);
            reading.erase(job.Socket);
            if (const auto held = serving.find(job.Address); held != serving.end() && --held->second <= 0) {
                serving.erase(held);
            }
            if (const auto in = inGate.find(job.Address); in != inGate.end() && --in->second == 0) {
                inGate.erase(in);
            }
        }
        ::close(job.Socket);
        // A connection of this address that waited for a worker may go now.
        jobReady.notify_all();
    }
}

void GateListener::Serve(const Job& job) {
    DeadlineStream stream(job.Socket, job.Address, job.Port, limits);
    bool connectionClosed = false;
    try {
        // One request per connection: a client asks once or twice at start-up and then talks
        // TCP, and a kept-alive idle connection would hold a worker for nothing.
        process_request(stream, true, connectionClosed, nullptr);
    } catch (const std::exception& error) {
        ServerLog::Error(std::string("HTTP gate: a request failed: ") + error.what());
    }
    if (stream.TimedOut()) {
        std::lock_guard lock(mutex);
        ++timedOut;
    }
    ::shutdown(job.Socket, SHUT_WR);
}

}  // namespace sw
