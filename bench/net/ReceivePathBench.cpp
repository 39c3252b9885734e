// The receive path - bytes in, frames cut, queued, drained, dispatched and parsed - against
// parsing the same payloads with protobuf directly, in the same run. The summary at the end
// gives the ratio per payload size, frames per second for 200-byte frames, and heap allocations
// per frame (the payload copy is the one allocation the path itself makes). Beside it, the
// transport's round trip - a ping through XNet and its socket worker to an echo peer in the same
// process and back onto the hub's queue - against a bare blocking socket doing the same echo.
#include "net/CmdNotify.h"
#include "net/PackageQueue.h"
#include "net/StateObject.h"
#include "net/XNet.h"

#include "RoomMsg.pb.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

// The replaced global allocation functions below count every heap allocation. GCC cannot see
// that the replaced new and delete belong together, so its mismatch warning is off here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int FramesPerBatch = 256;

// A room list of about `target` bytes: the lobby reply, the most common list on the wire.
Bytes LobbyPayload(std::size_t target) {
    roommsg::LobbyInfo info;
    for (int i = 0;; ++i) {
        roommsg::LobbyInfo grown = info;
        auto* room = grown.add_rooms();
        room->set_id(1000 + i * 37);
        room->set_rolecount(i % 9 + 1);
        room->set_type(pbcomm::GTMelee);
        if (grown.ByteSizeLong() > target) break;
        info = std::move(grown);
    }
    Bytes out(info.ByteSizeLong());
    info.SerializeToArray(out.data(), static_cast<int>(out.size()));
    return out;
}

Bytes ServerFrames(std::int16_t cmd, const Bytes& payload, int count) {
    Bytes out;
    auto length = static_cast<std::uint32_t>(payload.size() + 2);
    for (int n = 0; n < count; ++n) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
        out.push_back(static_cast<std::uint8_t>(cmd));
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(cmd) >> 8));
        out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
}

// What the socket worker and the hub's tick do per batch, on one thread: every read lands in the
// connection's buffer, each body becomes a package on the queue, the drain dispatches each.
struct ReceivePath {
    sw::StateObject State;
    sw::PackageQueue Queue;
    sw::CmdNotify Notify;

    void Run(const Bytes& stream) {
        State.Feed(stream, [&](std::span<const std::uint8_t> body) { Queue.Push(sw::Package::FromBody(body)); });
        while (auto pkg = Queue.TryPop()) Notify.DoCallBack(&*pkg);
    }
};

void BM_ReceivePath(benchmark::State& state) {
    Bytes payload = LobbyPayload(static_cast<std::size_t>(state.range(0)));
    Bytes stream = ServerFrames(protocol::ReqRoomInfos, payload, FramesPerBatch);
    auto path = std::make_unique<ReceivePath>();
    int rooms = 0;
    path->Notify.RegisterCallBack(protocol::ReqRoomInfos, [&](const sw::Package& pkg) {
        roommsg::LobbyInfo info;
        info.ParseFromArray(pkg.GetData().data(), static_cast<int>(pkg.GetData().size()));
        rooms += info.rooms_size();
    });
    for (auto _ : state) {
        path->Run(stream);
        benchmark::DoNotOptimize(rooms);
    }
    state.SetItemsProcessed(state.iterations() * FramesPerBatch);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    state.counters["payload"] = static_cast<double>(payload.size());
}

void BM_RawParse(benchmark::State& state) {
    Bytes payload = LobbyPayload(static_cast<std::size_t>(state.range(0)));
    std::vector<Bytes> payloads(FramesPerBatch, payload);
    int rooms = 0;
    for (auto _ : state) {
        for (const Bytes& bytes : payloads) {
            roommsg::LobbyInfo info;
            info.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
            rooms += info.rooms_size();
        }
        benchmark::DoNotOptimize(rooms);
    }
    state.SetItemsProcessed(state.iterations() * FramesPerBatch);
    state.counters["payload"] = static_cast<double>(payload.size());
}

// Framing and dispatch alone, 200-byte frames: the handler only looks at the payload size.
void BM_Frames200(benchmark::State& state) {
    Bytes payload(198, 0x5A);
    Bytes stream = ServerFrames(protocol::GameEvent, payload, FramesPerBatch);
    auto path = std::make_unique<ReceivePath>();
    std::size_t seen = 0;
    path->Notify.RegisterCallBack(protocol::GameEvent, [&](const sw::Package& pkg) { seen += pkg.GetData().size(); });
    path->Run(stream);  // warm-up: the queue's ring reaches its working size
    std::uint64_t before = allocations.load();
    for (auto _ : state) {
        path->Run(stream);
        benchmark::DoNotOptimize(seen);
    }
    std::uint64_t allocated = allocations.load() - before;
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * FramesPerBatch,
                                                    benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] =
        static_cast<double>(allocated) / (static_cast<double>(state.iterations()) * FramesPerBatch);
}

// A game server stand-in on loopback that answers every client frame with the server frame of
// the same command and payload, on its own thread, one connection at a time.
class EchoPeer {
public:
    EchoPeer() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("echo peer: cannot listen on loopback");
        port = ntohs(address.sin_port);
        thread = std::thread([this] { Serve(); });
    }
    ~EchoPeer() {
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
        thread.join();
    }
    int Port() const { return port; }

private:
    static bool ReadExact(int fd, std::uint8_t* out, std::size_t size) {
        while (size > 0) {
            const ssize_t got = ::recv(fd, out, size, 0);
            if (got <= 0) return false;
            out += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }
    void Serve() {
        while (true) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) return;
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::uint8_t frame[4 + 2048];
            while (ReadExact(fd, frame, 4)) {
                const std::uint32_t length = frame[0] | frame[1] << 8 | frame[2] << 16 | static_cast<std::uint32_t>(frame[3]) << 24;
                if (length < 6 || length > 2052 || !ReadExact(fd, frame + 4, length - 4)) break;
                const std::uint32_t reply = length - 4;  // the server counts command and payload
                for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(reply >> (8 * i));
                if (::send(fd, frame, 4 + reply, MSG_NOSIGNAL) != 4 + static_cast<ssize_t>(reply)) break;
            }
            ::close(fd);
        }
    }
    int listener = -1;
    int port = 0;
    std::thread thread;
};

const Bytes PingPayload = [] {
    protocol::PingPong ping;
    ping.set_time(123);
    Bytes out(ping.ByteSizeLong());
    ping.SerializeToArray(out.data(), static_cast<int>(out.size()));
    return out;
}();

// Voluntary context switches of the whole process (caller, socket worker and echo peer): each one
// is a thread that slept and had to be woken, the cost that dominates a loopback round trip.
long VoluntarySwitches() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// Back-to-back pings through the hub's transport: the frame is built and handed to Send (written
// from the caller's thread), the socket worker wakes for the echo, cuts it and queues it, the
// caller takes it off the queue as the hub's drain would.
void BM_TransportRoundTrip(benchmark::State& state) {
    EchoPeer peer;
    sw::PackageQueue queue;
    sw::XNet net(queue);
    net.Connect("127.0.0.1", peer.Port());
    std::optional<sw::Package> connected;
    while (!(connected = queue.TryPop())) std::this_thread::yield();
    if (connected->GetCmd() != protocol::Connect || connected->GetData().at(0) != 1) {
        state.SkipWithError("no connection to the echo peer");
        return;
    }
    // Also kept: the time until the echo was cut on the socket thread, which leaves out how soon
    // the caller took it off the queue.
    double cutNanoseconds = 0;
    const long switchesBefore = VoluntarySwitches();
    for (auto _ : state) {
        const auto sent = std::chrono::steady_clock::now();
        net.Send(sw::Package::BuildSendPackage(protocol::Ping, PingPayload));
        std::optional<sw::Package> echo;
        while (!(echo = queue.TryPop())) std::this_thread::yield();
        if (echo->GetCmd() != protocol::Ping) {
            state.SkipWithError("the echo peer answered something else");
            return;
        }
        cutNanoseconds += std::chrono::duration<double, std::nano>(echo->ReceivedAt() - sent).count();
        benchmark::DoNotOptimize(echo->GetData().data());
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["until_cut_ns"] = cutNanoseconds / iterations;
    state.counters["switches"] = static_cast<double>(VoluntarySwitches() - switchesBefore) / iterations;
}

// How the bare echo's caller waits for the answer.
enum class EBareWait {
    Block,  // in recv: the caller sleeps and is woken by the echo, as the transport's worker is
    Poll,   // non-blocking recv in a loop, yielding, as the transport's caller polls its queue
};

// The same echo on a bare socket from the calling thread, with the same framing work: the frame
// is built per ping, and the echo is cut by the connection's receive state (a read of the length
// field, then one of the body) into a package stamped as it is cut. Blocking, two threads sleep
// and wake per round trip (the peer and the caller), as with the transport (the peer and its
// worker); polling, only the peer does: that is a round trip with no socket thread at all.
void BM_BareSocketEcho(benchmark::State& state, EBareWait wait) {
    EchoPeer peer;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(peer.Port()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("no connection to the echo peer");
        ::close(fd);
        return;
    }
    auto receive = std::make_unique<sw::StateObject>();
    const long switchesBefore = VoluntarySwitches();
    for (auto _ : state) {
        const Bytes frame = sw::Package::BuildSendPackage(protocol::Ping, PingPayload);
        if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) {
            state.SkipWithError("the echo peer is gone");
            break;
        }
        // Until the whole echo is in: reading only part of it would leave the rest for the next
        // ping, which then finds its answer waiting and measures no round trip.
        sw::EFrameStep step = sw::EFrameStep::NeedMore;
        while (step == sw::EFrameStep::NeedMore) {
            const auto into = receive->NextRead();
            const ssize_t got = ::recv(fd, into.data(), into.size(), wait == EBareWait::Poll ? MSG_DONTWAIT : 0);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                std::this_thread::yield();
                continue;
            }
            if (got <= 0) break;
            step = receive->Complete(static_cast<std::size_t>(got));
        }
        if (step != sw::EFrameStep::Frame) {
            state.SkipWithError("the echo did not arrive whole");
            break;
        }
        sw::Package echo = sw::Package::FromBody(receive->Body());
        echo.SetReceivedAt(std::chrono::steady_clock::now());
        if (echo.GetCmd() != protocol::Ping) {
            state.SkipWithError("the echo peer answered something else");
            break;
        }
        benchmark::DoNotOptimize(echo.GetData().data());
    }
    state.counters["switches"] =
        static_cast<double>(VoluntarySwitches() - switchesBefore) / static_cast<double>(state.iterations());
    ::close(fd);
}

BENCHMARK(BM_ReceivePath)->Arg(64)->Arg(512)->Arg(2046);
BENCHMARK(BM_TransportRoundTrip)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_BareSocketEcho, blocking, EBareWait::Block)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_BareSocketEcho, polling, EBareWait::Poll)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RawParse)->Arg(64)->Arg(512)->Arg(2046);
BENCHMARK(BM_Frames200);

// Keeps each run's time per iteration so the summary can set the path against raw parsing.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                Medians[run.run_name.function_name] = run.GetAdjustedRealTime();
                if (run.counters.count("until_cut_ns")) UntilCut = run.counters.at("until_cut_ns");
                if (run.counters.count("switches")) Switches[run.run_name.function_name] = run.counters.at("switches");
            }
            if (run.run_type != Run::RT_Iteration) continue;
            Times[run.benchmark_name()] = run.GetAdjustedCPUTime();
            if (run.benchmark_name() == "BM_Frames200") {
                FramesPerSecond = run.counters.at("frames/s");
                AllocsPerFrame = run.counters.at("allocs/frame");
            }
        }
    }
    std::map<std::string, double> Times;
    std::map<std::string, double> Medians;
    std::map<std::string, double> Switches;
    double UntilCut = 0;
    double FramesPerSecond = 0;
    double AllocsPerFrame = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nreceive path / raw parse (goal <= 1.3x)\n");
    for (const char* size : {"64", "512", "2046"}) {
        auto path = reporter.Times.find(std::string("BM_ReceivePath/") + size);
        auto raw = reporter.Times.find(std::string("BM_RawParse/") + size);
        if (path == reporter.Times.end() || raw == reporter.Times.end() || raw->second <= 0) continue;
        std::printf("  %5s bytes: %.2fx\n", size, path->second / raw->second);
    }
    if (reporter.FramesPerSecond > 0) {
        std::printf("200-byte frames: %.2f M/s (goal >= 1 M/s), %.2f heap allocations per frame (goal 1: the payload)\n",
                    reporter.FramesPerSecond / 1e6, reporter.AllocsPerFrame);
    }
    const auto transport = reporter.Medians.find("BM_TransportRoundTrip");
    if (transport != reporter.Medians.end()) {
        std::printf("transport round trip %.1f us (median), of which until the echo was cut on the socket thread %.1f us\n",
                    transport->second / 1e3, reporter.UntilCut / 1e3);
        for (const char* wait : {"blocking", "polling"}) {
            const std::string name = std::string("BM_BareSocketEcho/") + wait;
            const auto bare = reporter.Medians.find(name);
            if (bare == reporter.Medians.end() || bare->second <= 0) continue;
            std::printf("  / bare socket echo, %s: %.1f us: %.2fx%s\n", wait, bare->second / 1e3,
                        transport->second / bare->second, std::string(wait) == "blocking" ? " (goal <= 1.5x)" : "");
        }
        std::printf("  threads woken per round trip: transport %.2f, bare blocking %.2f, bare polling %.2f\n",
                    reporter.Switches["BM_TransportRoundTrip"], reporter.Switches["BM_BareSocketEcho/blocking"],
                    reporter.Switches["BM_BareSocketEcho/polling"]);
    }
    benchmark::Shutdown();
    return 0;
}
