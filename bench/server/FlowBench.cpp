// Server throughput in full client flows - version check, registration, login, room list, room
// entry - from 16 connections at once, with the account database on disk and on tmpfs. Every
// registration and entry is a durable write (synchronous=FULL), so on disk the flows pay for
// syncs; the database worker's group commit shares one sync among the writes that queued up
// meanwhile. Goal: on disk within 1.5x of tmpfs. The disk folder is the working directory (or
// SHOREWILD_BENCH_DISK_DIR), the tmpfs folder /dev/shm.
#include "server/LocalServer.h"
#include "tests/server/TestPeer.h"

#include "GateMsg.pb.h"
#include "Protocol.pb.h"
#include "RoomMsg.pb.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// One iteration runs 16 x 8 = 128 flows; the item count and the flows/s counter are both computed
// from these two constants.
constexpr int Connections = 16;
constexpr int FlowsPerConnection = 8;
// Shared by all client threads and by both storage cases, and not reset between runs, so every
// registration in the process gets a new name (f0, f1, ...). Atomic because 16 threads take
// numbers at once.
std::atomic<int> nextName{0};

// mkdtemp replaces the six X's inside the string's own buffer, so after the call the pattern is
// the path of the folder it made.
std::filesystem::path FreshDir(const std::filesystem::path& under) {
    std::string pattern = (under / "sw-flow-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed under " + under.string());
    return pattern;
}

// One full flow on a new connection; false when any reply is missing or refuses.
bool Flow(std::uint16_t port) {
    // Each step waits for its reply before the next is sent, so a connection has one request
    // outstanding at most. The load on the server comes from running many flows side by side.
    sw::test::TestPeer peer(port);
    gatemsg::RequestCheckVersion check;
    check.set_version("1.0");
    peer.Send(protocol::CheckVersion, check);
    const auto checked = peer.ReceiveCmd(protocol::CheckVersion);
    if (!checked || !checked->As<gatemsg::CheckViersionRes>().ischeck()) return false;
    gatemsg::RequestRegister request;
    request.set_rolename("f" + std::to_string(nextName++));
    peer.Send(protocol::ReqRegister, request);
    const auto registered = peer.ReceiveCmd(protocol::ReqRegister);
    if (!registered || registered->As<gatemsg::ResponseRegister>().error() != gatemsg::NonErr) return false;
    gatemsg::RequestLogin login;
    // The cookie comes out of the registration reply, which is why login can't be sent before that
    // reply has been read.
    login.set_cookie(registered->As<gatemsg::ResponseRegister>().cookie());
    peer.Send(protocol::ReqLogin, login);
    const auto loggedIn = peer.ReceiveCmd(protocol::ReqLogin);
    if (!loggedIn || !loggedIn->As<gatemsg::LoginResponse>().state()) return false;
    peer.SendEmpty(protocol::ReqRoomInfos);
    if (!peer.ReceiveCmd(protocol::ReqRoomInfos)) return false;
    roommsg::IntoRoomRequest enter;
    // Must match the id of the room that BM_Flows puts into the settings; the room list's reply is
    // only awaited, not searched for an id.
    enter.set_roomid(1);
    enter.set_intotype(roommsg::Normal);
    peer.Send(protocol::IntoRoom, enter);
    const auto entered = peer.ReceiveCmd(protocol::IntoRoom);
    return entered && entered->As<roommsg::IntoRoomResponse>().errorcode() == roommsg::NonErr;
}

void BM_Flows(benchmark::State& state) {
    const bool onTmpfs = state.range(0) == 1;
    const char* diskDir = std::getenv("SHOREWILD_BENCH_DISK_DIR");
    const std::filesystem::path under =
        onTmpfs ? std::filesystem::path("/dev/shm") : (diskDir ? diskDir : std::filesystem::current_path());
    if (!std::filesystem::is_directory(under)) {
        state.SkipWithError(("no folder " + under.string()).c_str());
        return;
    }
    const auto dir = FreshDir(under);
    sw::ServerSettings settings;
    settings.HttpPort = 0;
    settings.TcpPort = 0;
    settings.DatabasePath = dir / "accounts.db";
    settings.BugLogPath = dir / "bugs.log";
    settings.AssetsDir = dir;
    settings.Rooms = {{1, pbcomm::GTMelee, 100}};
    // Thousands of registrations a second from one address: what the database takes, not what
    // the server lets one address do.
    settings.Flood.RegistrationsPerAddress = {};
    auto server = std::make_unique<sw::LocalServer>(settings);
    if (!server->Start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    std::atomic<int> failed{0};
    for (auto _ : state) {
        std::vector<std::thread> clients;
        for (int c = 0; c < Connections; ++c) {
            clients.emplace_back([&] {
                for (int f = 0; f < FlowsPerConnection; ++f) failed += Flow(server->TcpPort()) ? 0 : 1;
            });
        }
        for (auto& client : clients) client.join();
    }
    server.reset();
    std::filesystem::remove_all(dir);
    if (failed > 0) state.SkipWithError((std::to_string(failed.load()) + " flow(s) failed").c_str());
    state.SetItemsProcessed(state.iterations() * Connections * FlowsPerConnection);
    state.counters["flows/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * Connections * FlowsPerConnection, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Flows)->ArgName("tmpfs")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Keeps single runs only, not the mean or median rows of repeated runs. Counters arrive here
    // already turned into rates, and at() relies on every run without an error having set flows/s.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                FlowsPerSecond[run.benchmark_name()] = run.counters.at("flows/s");
    }
    std::map<std::string, double> FlowsPerSecond;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Exact names: a changed argument, argument name or time mode above needs the same change
    // here. A case that was skipped or filtered out is absent, and then no summary is printed.
    const auto disk = reporter.FlowsPerSecond.find("BM_Flows/tmpfs:0/real_time");
    const auto tmpfs = reporter.FlowsPerSecond.find("BM_Flows/tmpfs:1/real_time");
    if (disk != reporter.FlowsPerSecond.end() && tmpfs != reporter.FlowsPerSecond.end() && disk->second > 0) {
        // For example, 900/s on tmpfs against 600/s on disk prints 1.50x, just at the goal.
        std::printf("\nfull flows: %.0f/s on disk, %.0f/s on tmpfs: tmpfs / disk %.2fx (goal <= 1.5x)\n",
                    disk->second, tmpfs->second, tmpfs->second / disk->second);
    }
    benchmark::Shutdown();
    return 0;
}
