// One room of the built tables with players walking about the island, each reporting its
// movement every 0.1 s, 100 nature resources and 60 creatures of the built kinds (idling,
// wandering, chasing and biting the players who come near). Measures one 20 Hz tick (the
// reports of that tick included) and counts what the server sends: bytes per player per
// second, and how many players each player is shown at the end.
//   RoomTick/200        200 players spread over the island (their neighbours within the area,
//                       not the room). Goal: a tick under 3 ms on one core.
//   RoomTickCrowd/500   500 players who all entered at one place and wander within a few
//                       metres of it, so everyone is in everyone's area (a load test's room).
//                       Goal: a tick under 10 ms on one core.
#include "server/ServerTables.h"
#include "server/room/RoomWorld.h"
#include "server/room/WorldTables.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int Resources = 100;
constexpr int Creatures = 60;
constexpr double TickLength = 0.05;

template <typename Record>
Record Table(const char* name) {
    Record record;
    if (const auto bytes = sw::ServerTables::ReadAsset(SHOREWILD_DEFAULT_ASSETS, name)) {
        record.ParseFromString(*bytes);
    }
    return record;
}

struct Walker {
    float X, Y, Dx, Dy;
};

void Tick(benchmark::State& state, bool crowd) {
    const int Players = static_cast<int>(state.range(0));
    const sw::ServerTables tables = sw::ServerTables::Load(SHOREWILD_DEFAULT_ASSETS);
    std::mt19937 random(42);
    std::uniform_real_distribution<float> coord(0.0f, sw::WorldTables::IslandSize);
    pbcfg::MapInitData map = Table<pbcfg::MapInitData>("map_init_cfg");
    map.clear_resources();
    for (int i = 1; i <= Resources; ++i) {
        auto* res = map.add_resources();
        res->set_id(i);
        res->set_res(i % 2 ? pbcomm::Wood : pbcomm::Stone);
        res->set_maxcount(5);
        res->set_x(coord(random));
        res->set_y(coord(random));
        res->set_radius(2);
        res->set_resname(i % 2 ? "tree" : "rock");
    }
    // One creature per spawn point, spread over the island, of every kind in turn.
    const auto kinds = Table<pbcfg::AICfgList>("ai_cfg");
    map.clear_aipointlist();
    for (int i = 0; i < Creatures && kinds.list_size() > 0; ++i) {
        auto* point = map.add_aipointlist();
        point->add_aitype(kinds.list(i % kinds.list_size()).id());
        point->set_initx(coord(random));
        point->set_inity(coord(random));
        point->mutable_spawntime()->set_min(5);
        point->mutable_spawntime()->set_max(10);
        point->set_activeradius(25);
        point->set_count(1);
    }
    sw::WorldTables world = sw::WorldTables::From(Table<pbcfg::NatureResCfgList>("nature_res_cfg"),
                                                  Table<pbcfg::PropCfgList>("prop_cfg"), map);
    world.SetCreatures(kinds, Table<pbcfg::AnimalResList>("animal_res_cfg"));
    std::size_t bytes = 0;
    sw::RoomWorld room(
        1, tables, world,
        [&](std::uint64_t, protocol::EClientMsg, std::span<const std::uint8_t> payload) {
            bytes += payload.size() + 6;  // frame header: length and command
        },
        [](const sw::PlayerRecord&) { return true; }, 7);

    std::vector<sw::PlayerRecord> records(Players);
    std::vector<Walker> walkers(Players);
    double now = 0;
    for (int i = 0; i < Players; ++i) {
        records[static_cast<std::size_t>(i)].Id = i + 1;
        records[static_cast<std::size_t>(i)].Name = "p" + std::to_string(i);
        records[static_cast<std::size_t>(i)].CurBlood = records[static_cast<std::size_t>(i)].Hunger =
            records[static_cast<std::size_t>(i)].Thirst = 1e9f;
        room.Join(static_cast<std::uint64_t>(i + 1), i + 1, records[static_cast<std::size_t>(i)], now);
        room.OnGameData(static_cast<std::uint64_t>(i + 1), now);
    }
    // Spread everyone over the island first, as a room that has played a while; or, for a crowd,
    // around the one place where they all came in.
    const float centre = sw::WorldTables::IslandSize / 2;
    std::uniform_real_distribution<float> near(-3.0f, 3.0f);
    for (int i = 0; i < Players; ++i) {
        const float angle = coord(random) / sw::WorldTables::IslandSize * 6.2831853f;
        walkers[static_cast<std::size_t>(i)] = {crowd ? centre + near(random) : coord(random),
                                                crowd ? centre + near(random) : coord(random), std::cos(angle),
                                                std::sin(angle)};
    }
    const float speed = tables.Role.speed();
    const float low = crowd ? centre - 6.0f : 0.0f;
    const float high = crowd ? centre + 6.0f : sw::WorldTables::IslandSize;
    const auto report = [&](int i, bool teleport) {
        Walker& w = walkers[static_cast<std::size_t>(i)];
        if (!teleport) {
            w.X += w.Dx * speed * 0.1f;
            w.Y += w.Dy * speed * 0.1f;
            if (w.X < low || w.X > high) w.Dx = -w.Dx;
            if (w.Y < low || w.Y > high) w.Dy = -w.Dy;
        }
        protocol::OpMove move;
        move.set_x(w.X);
        move.set_y(w.Y);
        move.set_velocityx(w.Dx * speed);
        move.set_velocityy(w.Dy * speed);
        protocol::OpPack pack;
        pack.set_optype(protocol::Move);
        pack.set_data(move.SerializeAsString());
        room.OnOperate(static_cast<std::uint64_t>(i + 1), pack, now);
    };
    now = 1000;  // long enough since the entry for any jump to be plausible
    for (int i = 0; i < Players; ++i) {
        report(i, true);
    }
    room.Tick(now);

    bytes = 0;
    long ticks = 0;
    for (auto _ : state) {
        now += TickLength;
        // Each player reports every 0.1 s: half of them in every tick.
        for (int i = static_cast<int>(ticks % 2); i < Players; i += 2) {
            report(i, false);
        }
        room.Tick(now);
        ++ticks;
    }
    const double seconds = static_cast<double>(ticks) * TickLength;
    double shown = 0;
    for (int i = 1; i <= Players; ++i) {
        shown += static_cast<double>(room.FindPlayer(static_cast<std::uint64_t>(i))->Known.size());
    }
    state.counters["bytes_per_player_s"] = seconds > 0 ? static_cast<double>(bytes) / Players / seconds : 0;
    state.counters["neighbours_per_player"] = shown / Players;
    state.counters["players_in_room"] = Players;
    state.counters["creatures_in_room"] = static_cast<double>(room.Creatures().size());
}
void RoomTick(benchmark::State& state) { Tick(state, false); }
void RoomTickCrowd(benchmark::State& state) { Tick(state, true); }
BENCHMARK(RoomTick)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(RoomTickCrowd)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
