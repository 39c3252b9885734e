// A busy room replayed as fast as the client can take it, against the receive path alone.
//   Replay/N    a recording of N players walking in one room as one client sees them (their
//               arrival, then each one's movement relayed ten times a second for 30 s: N x 300
//               frames of the server's ReqOperate relays), played by ReplayPlayer on the island
//               scene the game builds (terrain, resources, HUD with every role's label) with the
//               engine's frames run back to back, each frame playing 1/60 s of the recording:
//               the frames handed through the hub's drain and dispatch into the world, per wall
//               second, and how many times faster than the room played it.
//   Receive/N   the same frames as bytes from a socket: cut, queued, drained and dispatched to a
//               callback that parses each one as the game's handler does (the receive path of
//               bench/net's ReceivePath, without the world).
//   Record/N    what --record costs the frame for the same frames: the time the hub's hand-over
//               to the recorder takes per frame (the writer thread does the file).
// The summary gives the ratio of the two. A smoke run (--benchmark_min_time=0) plays 5 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "GateMsg.pb.h"
#include "Protocol.pb.h"
#include "app/App.h"
#include "app/ContentPack.h"
#include "app/ReplayPlayer.h"
#include "config/Global.h"
#include "net/CmdNotify.h"
#include "net/PackageQueue.h"
#include "net/SessionRecord.h"
#include "net/SessionRecorder.h"
#include "net/StateObject.h"
#include "platform/core/Engine.h"
#include "platform/core/World.h"
#include "platform/store/Profile.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "platform/core/Log.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double FrameDt = 1.0 / 60.0;
constexpr double ReportEvery = 0.1;  // the movement relays' rate

double sessionSeconds = 30.0;
std::filesystem::path profileDir;
std::map<std::string, double> figures;

Bytes Serialized(const google::protobuf::MessageLite& message) {
    const std::string bytes = message.SerializeAsString();
    return {bytes.begin(), bytes.end()};
}

protocol::EntityData Role(int id, float x, float z) {
    protocol::EntityData data;
    data.set_id(id);
    data.set_posx(x);
    data.set_posy(z);
    data.set_name("p" + std::to_string(id));
    data.set_resname("role");
    data.set_speed(5.0f);
    return data;
}

// Where player k walks: circles of different sizes round the island's middle.
void Walk(int k, double t, float& x, float& z, float& vx, float& vz) {
    const double radius = 10.0 + (k % 20) * 4.0;
    const double angular = 5.0 / radius;
    const double phase = k * 0.7 + t * angular;
    x = static_cast<float>(128.0 + radius * std::cos(phase));
    z = static_cast<float>(128.0 + radius * std::sin(phase));
    vx = static_cast<float>(-5.0 * std::sin(phase));
    vz = static_cast<float>(5.0 * std::cos(phase));
}

// The recording of a room of `players` walking: the session start, the game data, the arrival
// of everyone (in frames of at most 2048 bytes), then the movement relays.
struct BusyRoom {
    sw::SessionRecording Recording;
    std::vector<sw::Package> Frames;  // the received frames alone, in order
};

BusyRoom Record(int players, double seconds) {
    BusyRoom room;
    room.Recording.FormatVersion = sw::SessionRecord::FormatVersion;
    auto& records = room.Recording.Records;
    auto add = [&](double time, protocol::EClientMsg cmd, Bytes payload) {
        sw::SessionRecordEntry entry;
        entry.Kind = sw::ERecordKind::Received;
        entry.Time = time;
        entry.Cmd = static_cast<std::int16_t>(cmd);
        entry.Payload = std::move(payload);
        room.Frames.emplace_back(cmd, entry.Payload);
        records.push_back(std::move(entry));
    };
    sw::SessionStartData start;
    start.LocalEntity = 1;
    start.Room = 1;
    start.GameType = 1;
    start.TablesHash = sw::Global::Instance().ContentHash();
    gatemsg::RoleData player;
    player.set_playername("bench");
    player.set_curblood(100);
    player.set_hunger(100);
    player.set_thirst(100);
    player.set_spaceid(1);
    start.PlayerState = player.SerializeAsString();
    sw::SessionRecordEntry session;
    session.Kind = sw::ERecordKind::SessionStart;
    session.Start = start;
    records.push_back(std::move(session));

    protocol::GameDataResp data;
    *data.mutable_roledata() = Role(1, 128, 128);
    add(0.05, protocol::ReqGameData, Serialized(data));
    protocol::EntityDataList list;
    auto flush = [&] {
        if (list.list_size() == 0) return;
        protocol::GameEventPackage event;
        event.set_eventtype(protocol::EvtUpdateAOIEntitys);
        event.set_data(list.SerializeAsString());
        add(0.1, protocol::GameEvent, Serialized(event));
        list.Clear();
    };
    for (int k = 0; k < players; ++k) {
        float x, z, vx, vz;
        Walk(k, 0, x, z, vx, vz);
        *list.add_list() = Role(1000 + k, x, z);
        if (list.ByteSizeLong() > 1900) flush();
    }
    flush();
    for (double t = 0.2; t < seconds; t += ReportEvery) {
        for (int k = 0; k < players; ++k) {
            float x, z, vx, vz;
            Walk(k, t, x, z, vx, vz);
            protocol::OpMove move;
            move.set_x(x);
            move.set_y(z);
            move.set_velocityx(vx);
            move.set_velocityy(vz);
            protocol::OpPack pack;
            pack.set_optype(protocol::Move);
            pack.set_oprole(1000 + k);
            pack.set_data(move.SerializeAsString());
            add(t, protocol::ReqOperate, Serialized(pack));
        }
    }
    sw::SessionRecordEntry end;
    end.Kind = sw::ERecordKind::SessionEnd;
    end.Time = seconds;
    records.push_back(std::move(end));
    return room;
}

void Replay(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    const BusyRoom room = Record(players, sessionSeconds);
    const double frames = static_cast<double>(room.Frames.size());
    double rate = 0, faster = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string error;
        auto prepared = sw::ReplayPlayer::Prepare(room.Recording, sw::Global::Instance().ContentHash(), error);
        if (!prepared) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto replay = std::make_unique<sw::ReplayPlayer>(std::move(*prepared));
        auto engine = std::make_unique<sw::Engine>();
        {
            // Whatever the scenes store goes to a folder of the bench's own, not the player's.
            sw::Engine::Scope scope(*engine);
            sw::Profile::Select(profileDir);
        }
        sw::App::RegisterFacilities(*engine);
        sw::App::RegisterScenes(*engine, sw::BuildSettings{});
        replay->Install(*engine);
        engine->GetScenes().LoadScene(sw::ReplayPlayer::StartScene);
        for (int i = 0; i < 3; ++i) engine->Step(FrameDt);
        state.ResumeTiming();
        const auto began = std::chrono::steady_clock::now();
        while (!replay->Ended()) engine->Step(FrameDt);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        state.PauseTiming();
        const auto* scene = engine->GetWorld().FindObjectOfType<sw::GameScene>();
        const std::size_t shown = scene && scene->IsLive() ? scene->EntityMngIfLive()->Entities().size() : 0;
        if (shown != static_cast<std::size_t>(players) + 1) {
            state.SkipWithError(("the room shows " + std::to_string(shown) + " entities").c_str());
            return;
        }
        rate = static_cast<double>(replay->Fed()) / wall;
        faster = replay->Position() / wall;
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["frames_per_s"] = rate;
    state.counters["x_real_time"] = faster;
    figures["Replay/" + std::to_string(players)] = rate;
}

void Receive(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    const BusyRoom room = Record(players, sessionSeconds);
    Bytes stream;
    for (const sw::Package& pkg : room.Frames) {
        // Frames from the server: length = 2 + payload, command, payload.
        const auto length = static_cast<std::int32_t>(2 + pkg.GetData().size());
        const auto cmd = pkg.GetCmd();
        const auto* l = reinterpret_cast<const std::uint8_t*>(&length);
        const auto* c = reinterpret_cast<const std::uint8_t*>(&cmd);
        stream.insert(stream.end(), l, l + 4);
        stream.insert(stream.end(), c, c + 2);
        stream.insert(stream.end(), pkg.GetData().begin(), pkg.GetData().end());
    }
    sw::CmdNotify notify;
    std::size_t parsed = 0;
    notify.RegisterCallBack(protocol::ReqOperate, [&](const sw::Package& pkg) {
        protocol::OpPack pack;
        protocol::OpMove move;
        if (pack.ParseFromArray(pkg.GetData().data(), static_cast<int>(pkg.GetData().size())) &&
            move.ParseFromString(pack.data()))
            ++parsed;
    });
    notify.RegisterCallBack(protocol::GameEvent, [&](const sw::Package&) { ++parsed; });
    notify.RegisterCallBack(protocol::ReqGameData, [&](const sw::Package&) { ++parsed; });
    double rate = 0;
    for (auto _ : state) {
        sw::PackageQueue queue;
        sw::StateObject cutter;
        const auto began = std::chrono::steady_clock::now();
        cutter.Feed(stream, [&](std::span<const std::uint8_t> body) { queue.Push(sw::Package::FromBody(body)); });
        while (auto pkg = queue.TryPop()) notify.DoCallBack(&*pkg);
        rate = static_cast<double>(room.Frames.size()) /
               std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
    benchmark::DoNotOptimize(parsed);
    state.counters["frames_per_s"] = rate;
    figures["Receive/" + std::to_string(players)] = rate;
}

// What recording costs the frame: the hub hands every frame it dispatches to the recorder, which
// only appends it to a buffer under its lock; the writer thread does the file.
void Record(benchmark::State& state) {
    const BusyRoom room = Record(static_cast<int>(state.range(0)), sessionSeconds);
    const std::filesystem::path file = profileDir / "bench.swrec";
    std::filesystem::create_directories(profileDir);
    double perFrame = 0;
    for (auto _ : state) {
        std::string error;
        auto recorder = sw::SessionRecorder::Open(file, "bench", error);
        if (!recorder) {
            state.SkipWithError(error.c_str());
            return;
        }
        const auto began = std::chrono::steady_clock::now();
        double time = 0;
        for (const sw::Package& pkg : room.Frames) recorder->Received(time += 1e-5, pkg.GetCmd(), pkg.GetData());
        perFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() /
                   static_cast<double>(room.Frames.size());
        state.PauseTiming();
        recorder.reset();  // the writer finishes the file
        state.ResumeTiming();
    }
    state.counters["ns_per_frame"] = perFrame * 1e9;
    figures["Record/" + std::to_string(state.range(0))] = perFrame;
}

}  // namespace

BENCHMARK(Record)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(Replay)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Receive)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--benchmark_min_time=0") == 0) sessionSeconds = 5.0;
    profileDir = std::filesystem::temp_directory_path() / ("sw-replay-bench-" + std::to_string(::getpid()));
    sw::Engine loader;
    if (auto problem = sw::ContentPack::Check(loader.GetResources())) {
        std::fprintf(stderr, "replay_bench: %s\n", problem->c_str());
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nreplayed busy room, %.0f s of recording:\n", sessionSeconds);
    for (int players : {50, 200}) {
        const std::string n = std::to_string(players);
        const double replay = figures["Replay/" + n], receive = figures["Receive/" + n];
        if (replay > 0 && receive > 0)
            std::printf("  %3d players: %10.0f frames/s through dispatch and world, %10.0f through the receive path "
                        "alone; ratio %.3f\n",
                        players, replay, receive, replay / receive);
    }
    if (figures["Record/200"] > 0)
        std::printf("  recording the 200 players' frames: %.0f ns per frame on the frame's thread\n",
                    figures["Record/200"] * 1e9);
    std::error_code ec;
    std::filesystem::remove_all(profileDir, ec);
    return 0;
}
