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
//   RoomTickRoam/500    500 players who entered at one place and roam a square of 120 m
//                       around it, so players keep coming into and going out of each other's
//                       areas (40 m) and every area pass has changes to send (the load test's
//                       room once the bots walk to resources). Goal: the p99 tick under 10 ms.
// Every case also reports its ticks' p50, p99 and longest, in milliseconds (a room's slow tick
// is the one with an area pass, which a mean hides), and the tick in which everyone arrives.
#include "server/ServerTables.h"
#include "server/room/RoomWorld.h"
#include "server/room/WorldTables.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

enum class Spread { Island, Crowd, Roam };

void Tick(benchmark::State& state, Spread spread) {
    const bool crowd = spread != Spread::Island;
    const float reach = spread == Spread::Roam ? 60.0f : 6.0f;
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
        room.Join(static_cast<std::uint64_t>(i) + 1, i + 1, records[static_cast<std::size_t>(i)], now);
        room.OnGameData(static_cast<std::uint64_t>(i) + 1, now);
    }
    // Spread everyone over the island first, as a room that has played a while; or, for a crowd,
    // around the one place where they all came in.
    const float centre = sw::WorldTables::IslandSize / 2;
    std::uniform_real_distribution<float> near(-reach / 2, reach / 2);
    for (int i = 0; i < Players; ++i) {
        const float angle = coord(random) / sw::WorldTables::IslandSize * 6.2831853f;
        walkers[static_cast<std::size_t>(i)] = {crowd ? centre + near(random) : coord(random),
                                                crowd ? centre + near(random) : coord(random), std::cos(angle),
                                                std::sin(angle)};
    }
    const float speed = tables.Role.speed();
    const float low = crowd ? centre - reach : 0.0f;
    const float high = crowd ? centre + reach : sw::WorldTables::IslandSize;
    const auto send = [&](int i, float x, float y, float dx, float dy) {
        protocol::OpMove move;
        move.set_x(x);
        move.set_y(y);
        move.set_velocityx(dx * speed);
        move.set_velocityy(dy * speed);
        protocol::OpPack pack;
        pack.set_optype(protocol::Move);
        pack.set_data(move.SerializeAsString());
        room.OnOperate(static_cast<std::uint64_t>(i) + 1, pack, now);
    };
    const auto report = [&](int i) {
        Walker& w = walkers[static_cast<std::size_t>(i)];
        w.X += w.Dx * speed * 0.1f;
        w.Y += w.Dy * speed * 0.1f;
        if (w.X < low || w.X > high) w.Dx = -w.Dx;
        if (w.Y < low || w.Y > high) w.Dy = -w.Dy;
        send(i, w.X, w.Y, w.Dx, w.Dy);
    };
    // Everyone walks to its place first, reporting every 0.1 s at the role's speed (the room
    // would shorten a longer step) and with no tick on the way, so the first tick is the one
    // in which they all arrive.
    for (bool walking = true; walking;) {
        walking = false;
        now += 0.1;
        for (int i = 0; i < Players; ++i) {
            const sw::RoomPlayer& player = *room.FindPlayer(static_cast<std::uint64_t>(i) + 1);
            const Walker& w = walkers[static_cast<std::size_t>(i)];
            const float dx = w.X - player.X, dy = w.Y - player.Y, d = std::hypot(dx, dy);
            if (d < 1e-3f) {
                continue;
            }
            walking = true;
            const float step = std::min(d, speed * 0.1f);
            send(i, player.X + dx / d * step, player.Y + dy / d * step, dx / d, dy / d);
        }
    }
    // Everyone arrives in one area pass: each player is told of all those near it.
    const auto arrival = std::chrono::steady_clock::now();
    room.Tick(now);
    state.counters["arrival_tick_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - arrival).count();

    bytes = 0;
    long ticks = 0;
    std::vector<double> lengths;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        now += TickLength;
        // Each player reports every 0.1 s: half of them in every tick.
        for (int i = static_cast<int>(ticks % 2); i < Players; i += 2) {
            report(i);
        }
        room.Tick(now);
        ++ticks;
        lengths.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(lengths.begin(), lengths.end());
    const auto at = [&](double share) {
        return lengths.empty() ? 0.0 : lengths[std::min(lengths.size() - 1, static_cast<std::size_t>(share * static_cast<double>(lengths.size())))];
    };
    state.counters["tick_p50_ms"] = at(0.5);
    state.counters["tick_p99_ms"] = at(0.99);
    state.counters["tick_max_ms"] = lengths.empty() ? 0.0 : lengths.back();
    const double seconds = static_cast<double>(ticks) * TickLength;
    double shown = 0;
    for (int i = 1; i <= Players; ++i) {
        shown += static_cast<double>(room.FindPlayer(static_cast<std::uint64_t>(i))->Known.Size());
    }
    state.counters["bytes_per_player_s"] = seconds > 0 ? static_cast<double>(bytes) / Players / seconds : 0;
    state.counters["neighbours_per_player"] = shown / Players;
    state.counters["players_in_room"] = Players;
    state.counters["creatures_in_room"] = static_cast<double>(room.Creatures().size());
}
void RoomTick(benchmark::State& state) { Tick(state, Spread::Island); }
void RoomTickCrowd(benchmark::State& state) { Tick(state, Spread::Crowd); }
void RoomTickRoam(benchmark::State& state) { Tick(state, Spread::Roam); }
BENCHMARK(RoomTick)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(RoomTickCrowd)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(RoomTickRoam)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
