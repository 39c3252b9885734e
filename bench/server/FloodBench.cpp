// A flooder beside a player. Two players are in one room of the built tables on a local server
// (loopback, database in /dev/shm where there is one): the player pings every 10 ms, as often as
// a frame budget lets a connection do for long, and a reader thread takes every frame off its
// socket and stamps the echoes; the flooder writes movement reports as fast as its socket
// takes them and reads whatever comes back. When the server closes the flooder, it connects,
// logs in, enters and floods again at once. Reported: the player's round trips (p50, p99, max),
// the frames the flooder wrote a second, the frames the server dropped and how often it closed
// the flooder.
//   PingBesideFlooder/0   nobody floods (the quiet round trip)
//   PingBesideFlooder/1   a flooder, the frame budget at its defaults
//   PingBesideFlooder/2   a flooder, no frame budget
// Goal: with the budget, the flooder leaves the player's p99 under 5 ms.
#include "server/LocalServer.h"
#include "server/ServerFrame.h"

#include "GateMsg.pb.h"
#include "Protocol.pb.h"
#include "RoomMsg.pb.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> Frame(protocol::EClientMsg cmd, const google::protobuf::MessageLite& message) {
    const std::string bytes = message.SerializeAsString();
    return sw::ServerFrame::BuildClientFrame(
        static_cast<std::int16_t>(cmd),
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// A client connection on a plain socket: blocking writes, and frames read with a time-out.
class Wire {
public:
    explicit Wire(std::uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot connect to the server");
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Wire() { ::close(fd); }
    Wire(const Wire&) = delete;
    Wire& operator=(const Wire&) = delete;

    int Fd() const { return fd; }
    bool Write(std::span<const std::uint8_t> bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool Send(protocol::EClientMsg cmd, const google::protobuf::MessageLite& message) {
        return Write(Frame(cmd, message));
    }
    // The next frame's command and payload, or nullopt when the connection ends or `waitMs` passes.
    std::optional<std::pair<std::int16_t, std::string>> Receive(int waitMs = 5000) {
        std::uint8_t header[6];
        if (!ReadExact(header, sizeof header, waitMs)) return std::nullopt;
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(header[i]) << (8 * i);
        if (length < 2 || length > 2048) return std::nullopt;
        std::string payload(length - 2, '\0');
        if (!payload.empty() &&
            !ReadExact(reinterpret_cast<std::uint8_t*>(payload.data()), payload.size(), waitMs)) {
            return std::nullopt;
        }
        return std::pair{static_cast<std::int16_t>(header[4] | header[5] << 8), std::move(payload)};
    }
    std::optional<std::string> ReceiveCmd(protocol::EClientMsg cmd) {
        while (auto frame = Receive()) {
            if (frame->first == cmd) return frame->second;
        }
        return std::nullopt;
    }

private:
    bool ReadExact(std::uint8_t* out, std::size_t size, int waitMs) {
        std::size_t got = 0;
        while (got < size) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, waitMs) <= 0) return false;
            const ssize_t n = ::recv(fd, out + got, size - got, 0);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    int fd = -1;
};

// Version check, login with `cookie` (registering first when it is empty), room 1, game data.
// The player's point in the room, or nullopt when a step is refused.
std::optional<std::pair<float, float>> Enter(Wire& wire, std::string& cookie, const std::string& name) {
    gatemsg::RequestCheckVersion check;
    check.set_version("1.0");
    wire.Send(protocol::CheckVersion, check);
    if (!wire.ReceiveCmd(protocol::CheckVersion)) return std::nullopt;
    if (cookie.empty()) {
        gatemsg::RequestRegister request;
        request.set_rolename(name);
        wire.Send(protocol::ReqRegister, request);
        const auto reply = wire.ReceiveCmd(protocol::ReqRegister);
        gatemsg::ResponseRegister registered;
        if (!reply || !registered.ParseFromString(*reply) || registered.error() != gatemsg::NonErr)
            return std::nullopt;
        cookie = registered.cookie();
    }
    gatemsg::RequestLogin login;
    login.set_cookie(cookie);
    wire.Send(protocol::ReqLogin, login);
    if (!wire.ReceiveCmd(protocol::ReqLogin)) return std::nullopt;
    roommsg::IntoRoomRequest enter;
    enter.set_roomid(1);
    enter.set_intotype(roommsg::Normal);
    wire.Send(protocol::IntoRoom, enter);
    const auto entered = wire.ReceiveCmd(protocol::IntoRoom);
    roommsg::IntoRoomResponse response;
    if (!entered || !response.ParseFromString(*entered) || response.errorcode() != roommsg::NonErr) {
        return std::nullopt;
    }
    wire.Write(sw::ServerFrame::BuildClientFrame(protocol::ReqGameData, {}));
    const auto data = wire.ReceiveCmd(protocol::ReqGameData);
    protocol::GameDataResp game;
    if (!data || !game.ParseFromString(*data)) return std::nullopt;
    return std::pair{game.roledata().posx(), game.roledata().posy()};
}

// Floods until `stop`: a buffer of movement reports around the player's point, written again
// and again; what the server sends is read and dropped. A closed connection starts over.
void Flood(std::uint16_t port, const std::atomic<bool>& stop, std::atomic<int>& reconnects,
           std::atomic<std::uint64_t>& framesSent) {
    std::string cookie;
    while (!stop) {
        Wire wire(port);
        const auto at = Enter(wire, cookie, "洪水");
        if (!at) return;
        std::vector<std::uint8_t> burst;
        std::size_t frameSize = 0;
        for (int i = 0; burst.size() < std::size_t{64} * 1024; ++i) {
            protocol::OpMove move;
            move.set_velocityx(1);
            move.set_velocityy(0);
            move.set_x(at->first + 0.001f * static_cast<float>(i % 100));
            move.set_y(at->second);
            protocol::OpPack pack;
            pack.set_optype(protocol::Move);
            pack.set_data(move.SerializeAsString());
            const auto frame = Frame(protocol::ReqOperate, pack);
            burst.insert(burst.end(), frame.begin(), frame.end());
            frameSize = frame.size();
        }
        std::size_t offset = 0;
        std::uint64_t bytes = 0;
        std::vector<std::uint8_t> sink(std::size_t{64} * 1024);
        bool open = true;
        while (open && !stop) {
            pollfd wait{wire.Fd(), POLLIN | POLLOUT, 0};
            if (::poll(&wait, 1, 100) <= 0) continue;
            if (wait.revents & (POLLERR | POLLHUP)) open = false;
            if (wait.revents & POLLIN) {
                const ssize_t got = ::recv(wire.Fd(), sink.data(), sink.size(), MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) open = false;
            }
            if (open && (wait.revents & POLLOUT)) {
                const ssize_t n = ::send(wire.Fd(), burst.data() + offset, burst.size() - offset,
                                         MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) open = false;
                if (n > 0) {
                    offset = (offset + static_cast<std::size_t>(n)) % burst.size();
                    bytes += static_cast<std::uint64_t>(n);
                }
            }
        }
        framesSent += bytes / frameSize;
        if (!stop) ++reconnects;
    }
}

double Percentile(std::vector<double> sorted, double q) {
    if (sorted.empty()) return 0;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1)];
}

void PingBesideFlooder(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const std::filesystem::path under =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (under / "sw-flood-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::filesystem::path dir = pattern;
    sw::ServerSettings settings;
    settings.HttpPort = 0;
    settings.TcpPort = 0;
    settings.DatabasePath = dir / "accounts.db";
    settings.BugLogPath = dir / "bugs.log";
    settings.AssetsDir = SHOREWILD_DEFAULT_ASSETS;
    settings.Rooms = {{1, pbcomm::GTMelee, 10}};
    if (mode == 2) settings.Flood.Frames = {};
    auto server = std::make_unique<sw::LocalServer>(settings);
    if (!server->Start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    const std::uint16_t port = server->TcpPort();

    Wire player(port);
    std::string cookie;
    if (!Enter(player, cookie, "玩家")) {
        state.SkipWithError("the player could not enter");
        return;
    }
    std::atomic<bool> stop{false};
    std::atomic<int> reconnects{0};
    std::atomic<std::uint64_t> flooded{0};
    const auto floodStart = Clock::now();
    std::thread flooder;
    if (mode != 0) flooder = std::thread([&] { Flood(port, stop, reconnects, flooded); });

    // The reader stamps each echo; the ping's time field is the send time in microseconds.
    std::mutex mutex;
    std::vector<double> trips;
    std::atomic<std::int64_t> answered{0};
    std::thread reader([&] {
        while (!stop) {
            const auto frame = player.Receive(200);
            if (!frame) continue;
            if (frame->first != protocol::Ping) continue;
            protocol::PingPong pong;
            pong.ParseFromString(frame->second);
            const auto now =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
                    .count();
            std::lock_guard lock(mutex);
            trips.push_back(static_cast<double>(now - pong.time()) / 1000.0);
            ++answered;
        }
    });
    // Let the flooder reach full speed first.
    std::this_thread::sleep_for(std::chrono::milliseconds(mode == 0 ? 0 : 300));
    std::int64_t sent = 0;
    for (auto _ : state) {
        protocol::PingPong ping;
        ping.set_time(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
        if (!player.Send(protocol::Ping, ping)) {
            state.SkipWithError("the player's connection was closed");
            break;
        }
        ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The last echoes.
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (answered < sent && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    if (flooder.joinable()) flooder.join();
    const double floodSeconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
    reader.join();
    const std::uint64_t dropped = server->DroppedFrames();
    server.reset();
    std::filesystem::remove_all(dir);

    std::lock_guard lock(mutex);
    state.counters["p50_ms"] = Percentile(trips, 0.50);
    state.counters["p99_ms"] = Percentile(trips, 0.99);
    state.counters["max_ms"] = Percentile(trips, 1.0);
    state.counters["lost"] = static_cast<double>(sent - static_cast<std::int64_t>(trips.size()));
    state.counters["dropped"] = static_cast<double>(dropped);
    state.counters["flooder_closed"] = reconnects.load();
    state.counters["flood_frames_per_s"] = static_cast<double>(flooded.load()) / floodSeconds;
}
// A run of the binary takes each case for --benchmark_min_time seconds (one ping each 10 ms).
BENCHMARK(PingBesideFlooder)
    ->ArgName("flood")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
