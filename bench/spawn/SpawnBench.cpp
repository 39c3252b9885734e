// Entities arriving in one area update, on the island scene as the game builds it (terrain,
// static resources, camera, the HUD that gives every entity its overhead label):
//   Whole/N     N entities (roles and the four creature kinds, spread over the island) handed
//               to the scene in one frame, as frames of at most 2048 bytes the hub drains
//               together, with no spawn budget and no cap: the time per entity made. Goal: flat
//               (the time per entity at 100,000 within 2x of that at 1,000).
//   Budgeted/N  the same update with the game's spawn budget and cap, stepped frame by frame
//               until nothing waits. Goal: no frame spends more than the budget (plus the one
//               piece of work begun last) on arrivals.
// A smoke run (--benchmark_min_time=0) stops at 10,000 entities.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Protocol.pb.h"
#include "app/IslandScene.h"
#include "config/Global.h"
#include "net/BuildSettings.h"
#include "net/Client.h"
#include "net/Package.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"

namespace {

constexpr double FrameDt = 1.0 / 60.0;
const char* const Kinds[] = {"role", "rabbit", "wolf", "boar", "deer", "zombie"};

// The update cut as a server must cut it: frames whose bodies stay within 2048 bytes.
std::vector<sw::Package> AreaUpdate(int entities) {
    std::vector<sw::Package> frames;
    protocol::EntityDataList list;
    auto flush = [&] {
        if (list.list_size() == 0) return;
        protocol::GameEventPackage event;
        event.set_eventtype(protocol::EvtUpdateAOIEntitys);
        event.set_data(list.SerializeAsString());
        frames.push_back(*sw::Package::FromMessage(protocol::GameEvent, event));
        list.Clear();
    };
    for (int i = 0; i < entities; ++i) {
        protocol::EntityData& data = *list.add_list();
        data.set_id(1000 + i);
        data.set_posx(4.0f + static_cast<float>((i * 37) % 248));
        data.set_posy(4.0f + static_cast<float>((i * 91) % 248));
        data.set_name("e" + std::to_string(i));
        data.set_resname(Kinds[i % 6]);
        data.set_speed(4.0f);
        if (list.ByteSizeLong() > 1900) flush();
    }
    flush();
    return frames;
}

// The island with a hub that never connects (its web service is a closed port): the scene
// starts and registers its commands, and the bench hands it the frames as the hub would.
struct Island {
    std::unique_ptr<sw::Engine> engine = std::make_unique<sw::Engine>();
    sw::Client* hub = nullptr;
    sw::GameScene* scene = nullptr;

    Island() {
        sw::IslandScene::Register(*engine);
        sw::IslandScene::RegisterComponentTypes(*engine);
        sw::BuildSettings settings;
        settings.WebServiceBase = "http://127.0.0.1:9";
        hub = &sw::Client::Create(engine->GetWorld(), settings);
        sw::IslandScene::Build(*engine);
        for (int i = 0; i < 3; ++i) engine->Step(FrameDt);
        scene = engine->GetWorld().FindObjectOfType<sw::GameScene>();
    }

};

std::map<std::string, double> figures;

void Whole(benchmark::State& state) {
    const int entities = static_cast<int>(state.range(0));
    const auto frames = AreaUpdate(entities);
    double perEntity = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto island = std::make_unique<Island>();
        island->scene->SetSpawnBudget(1e9);
        island->scene->SetMaxShown(static_cast<std::size_t>(entities) + 16);
        double seconds = 0;
        const sw::SystemId system = island->engine->AddSystem(sw::EFramePhase::Input, "bench delivery", [&] {
            const auto began = std::chrono::steady_clock::now();
            for (const sw::Package& pkg : frames) island->hub->cmdNotify.DoCallBack(&pkg);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        });
        state.ResumeTiming();
        island->engine->Step(FrameDt);
        state.PauseTiming();
        island->engine->RemoveSystem(system);
        const std::size_t made = island->scene->EntityMng().Entities().size();
        if (made != static_cast<std::size_t>(entities)) state.SkipWithError("not every entity was made");
        perEntity = seconds / entities;
        state.counters["us_per_entity"] = perEntity * 1e6;
        island.reset();
        state.ResumeTiming();
    }
    figures["Whole/" + std::to_string(entities)] = perEntity;
}

void Budgeted(benchmark::State& state) {
    const int entities = static_cast<int>(state.range(0));
    const auto frames = AreaUpdate(entities);
    for (auto _ : state) {
        state.PauseTiming();
        auto island = std::make_unique<Island>();
        const sw::SystemId system = island->engine->AddSystem(sw::EFramePhase::Input, "bench delivery", [&] {
            for (const sw::Package& pkg : frames) island->hub->cmdNotify.DoCallBack(&pkg);
        });
        state.ResumeTiming();
        double longest = 0;
        double longestStep = 0;
        int steps = 0;
        do {
            const auto began = std::chrono::steady_clock::now();
            island->engine->Step(FrameDt);
            longestStep = std::max(longestStep, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            if (steps == 0) island->engine->RemoveSystem(system);
            longest = std::max(longest, island->scene->SpawnSecondsThisFrame());
            ++steps;
        } while (island->scene->WaitingCount() > 0 && steps < 100000);
        state.PauseTiming();
        state.counters["frames"] = steps;
        state.counters["longest_spawn_ms"] = longest * 1e3;
        state.counters["longest_frame_ms"] = longestStep * 1e3;
        state.counters["shown"] = static_cast<double>(island->scene->EntityMng().Entities().size());
        figures["Budgeted/" + std::to_string(entities)] = longest;
        island.reset();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool smoke = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--benchmark_min_time=0") == 0) smoke = true;
    {
        sw::Engine tables;
        if (!sw::Global::Instance().InitGlobalData(tables.GetResources())) {
            std::fprintf(stderr, "the tables do not load\n");
            return 1;
        }
    }
    std::vector<int> sizes{1000, 10000};
    if (!smoke) sizes.push_back(100000);
    for (int n : sizes) {
        benchmark::RegisterBenchmark("Whole", Whole)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Budgeted", Budgeted)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double first = figures["Whole/1000"];
    const double last = figures[smoke ? "Whole/10000" : "Whole/100000"];
    if (first > 0)
        std::printf("goal: time per entity flat from 1,000 to %s: %.1f us and %.1f us, %.2fx (%s)\n",
                    smoke ? "10,000" : "100,000", first * 1e6, last * 1e6, last / first,
                    last / first <= 2.0 ? "met" : "missed");
    double longest = 0;
    for (const auto& [name, value] : figures)
        if (name.starts_with("Budgeted/")) longest = std::max(longest, value);
    std::printf("goal: no frame over the spawn budget of %.1f ms: longest %.2f ms\n",
                sw::GameScene::DefaultSpawnBudget * 1e3, longest * 1e3);
    return 0;
}
