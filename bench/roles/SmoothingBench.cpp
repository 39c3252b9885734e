// Remote roles under a bad network on purpose: two bots play one seeded room of the integrated
// server, both connections through the network simulator (the delay each way, 30 ms of jitter),
// and after every round each bot's own role - where its owner is - is compared with where the
// other bot's client draws it. Cases: a delay of 0, 80 and 200 ms, and -1: no simulator at all
// (loopback as it is, the baseline). Counters, in metres on the
// ground: the mean and p95 distance over the rounds in which the owner moved, and over every
// round in which one client showed the other's role.
//
// SHOREWILD_SMOOTHING_SECONDS sets each bot's play in the room (default 4 s, the ctest smoke
// run; the figures in docs/performance.md come from 60 s). The frames are paced to the wall
// clock, since the sockets are real.
#include <benchmark/benchmark.h>

#include "app/BotRunner.h"
#include "app/IntegratedServer.h"
#include "net/BuildSettings.h"
#include "net/Client.h"
#include "platform/core/Engine.h"
#include "platform/core/Resources.h"
#include "platform/core/World.h"
#include "platform/tcp/NetSimSettings.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "world/Role.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double JitterMs = 30.0;

double PlaySeconds() {
    const char* given = std::getenv("SHOREWILD_SMOOTHING_SECONDS");
    const double seconds = given ? std::atof(given) : 0.0;
    return seconds >= 1.0 ? seconds : 4.0;
}

const sw::Role* RoleOf(const sw::EntityManager& entities, int id) {
    const auto found = entities.Entities().find(id);
    return found == entities.Entities().end() ? nullptr : dynamic_cast<const sw::Role*>(found->second.Get());
}

// What one run measured: the distances between each owner's role and its drawing elsewhere.
struct Distances {
    std::vector<double> Moving, All;
    std::map<int, glm::vec3> lastOwnerAt;  // owner id -> where it was at the last round

    void Round(const std::vector<sw::Engine*>& engines) {
        struct Seen {
            const sw::EntityManager* Entities = nullptr;
            int Own = -1;
        };
        std::vector<Seen> views;
        std::map<int, glm::vec3> owners;
        for (sw::Engine* engine : engines) {
            sw::Engine::Scope scope(*engine);
            Seen view;
            const sw::Client* hub = sw::Client::Instance(*engine);
            const auto* scene = engine->GetWorld().FindObjectOfType<sw::GameScene>();
            view.Entities = scene ? scene->EntityMngIfLive() : nullptr;
            view.Own = hub ? hub->LocalRole() : -1;
            if (view.Entities && view.Own >= 0) {
                if (const sw::Role* own = RoleOf(*view.Entities, view.Own); own && own->IsLocal()) {
                    owners[view.Own] = own->GetTransform().Position();
                }
            }
            views.push_back(view);
        }
        for (std::size_t i = 0; i < engines.size(); ++i) {
            if (!views[i].Entities) continue;
            sw::Engine::Scope scope(*engines[i]);
            for (const auto& [id, at] : owners) {
                if (id == views[i].Own) continue;
                const sw::Role* drawn = RoleOf(*views[i].Entities, id);
                if (!drawn || drawn->IsLocal()) continue;
                const glm::vec3 shown = drawn->GetTransform().Position();
                const double distance = std::hypot(shown.x - at.x, shown.z - at.z);
                All.push_back(distance);
                const auto last = lastOwnerAt.find(id);
                if (last != lastOwnerAt.end() && std::hypot(at.x - last->second.x, at.z - last->second.z) > 1e-4) {
                    Moving.push_back(distance);
                }
            }
        }
        lastOwnerAt = owners;
    }
};

double Mean(const std::vector<double>& values) {
    double total = 0;
    for (double v : values) total += v;
    return values.empty() ? 0.0 : total / static_cast<double>(values.size());
}

void RemoteRoleSmoothing(benchmark::State& state) {
    const double delay = static_cast<double>(state.range(0));
    Distances distances;
    std::string summary;
    for (auto _ : state) {
        const std::filesystem::path profile = std::filesystem::temp_directory_path() /
                                              ("shorewild-smoothing-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(state.range(0)));
        std::filesystem::remove_all(profile);
        std::filesystem::create_directories(profile);
        const std::filesystem::path assets = sw::Resources::DefaultRoot();
        sw::IntegratedServer server;
        if (auto failure = server.Start(profile, assets, std::uint64_t{1})) {
            state.SkipWithError(("the integrated server did not start: " + *failure).c_str());
            return;
        }
        sw::BuildSettingsOverrides overrides;
        overrides.WebServiceBase = server.WebServiceBase();
        overrides.DefaultGateAddress = server.GateAddress();
        sw::BuildSettings settings = sw::BuildSettings::Load(overrides, std::nullopt, profile);
        sw::NetSimSettings sim;
        sim.DelayMs = delay;
        sim.JitterMs = JitterMs;
        sim.Seed = 1;
        if (delay >= 0) settings.NetSim = sim;

        sw::BotRunOptions run;
        run.Count = 2;
        run.PlayTime = PlaySeconds();
        run.TimeLimit = run.PlayTime + 60.0;
        run.Threads = 1;
        run.ProfileDir = profile;
        run.OnRound = [&distances](const std::vector<sw::Engine*>& engines) { distances.Round(engines); };
        std::ostringstream out;
        const int code = sw::BotRunner(settings, run, out).Run();
        server.Stop();
        std::filesystem::remove_all(profile);
        summary = out.str();
        if (code != 0) {
            state.SkipWithError(("the bots did not finish: " + summary).c_str());
            return;
        }
    }
    const double movingP95 = sw::Percentile(distances.Moving, 0.95);
    const double allP95 = sw::Percentile(distances.All, 0.95);
    state.counters["moving_mean_m"] = Mean(distances.Moving);
    state.counters["moving_p95_m"] = movingP95;
    state.counters["all_mean_m"] = Mean(distances.All);
    state.counters["all_p95_m"] = allP95;
    state.counters["samples"] = static_cast<double>(distances.All.size());
    const std::string label = delay < 0 ? std::string("no simulator") : "delay " + std::to_string(state.range(0)) + " ms ±30 each way";
    std::printf("%s: owner moving mean %.3f m, p95 %.3f m (%zu rounds); all mean %.3f m, p95 %.3f m (%zu rounds)\n",
                label.c_str(),
                Mean(distances.Moving), movingP95, distances.Moving.size(), Mean(distances.All), allP95,
                distances.All.size());
    const std::size_t lastLine = summary.rfind("bots: ");
    if (lastLine != std::string::npos) std::printf("  %s", summary.substr(lastLine).c_str());
}

BENCHMARK(RemoteRoleSmoothing)
    ->Arg(-1)
    ->Arg(0)
    ->Arg(80)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
