// World layer benchmarks:
//   Entities/N      one frame (one fixed step with its trigger checks, one animator tick) of a
//                   world of N walking, animated entities with trigger volumes on the island;
//                   goal: the cost per entity at 700 within 2x of that at 100 (linear).
//   TriggerCheck/N  one round of trigger checks of N volumes; goal: 1,000 in under 1 ms.
// After the run the goals are printed with the measured numbers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>

#include "platform/core/Engine.h"
#include "platform/world/Animator.h"
#include "platform/world/AnimatorSystem.h"
#include "platform/world/SphereTrigger.h"
#include "platform/world/TriggerSystem.h"
#include "platform/world/WorldFacilities.h"

namespace {

// Supplies clip lengths without a model file, as the temporary folder holds only the controller.
// The model name is ignored, and every clip other than walk is 1.2 s long.
class FixedClips : public sw::ClipLengths {
public:
    std::optional<float> Length(std::string_view, std::string_view clip) const override {
        return clip == "walk" ? 0.8f : 1.2f;
    }
};

// Walks back and forth along x and flips IsMove, so triggers and transitions keep changing.
class Walker : public sw::Component {
public:
    // Units per second; the sign is the direction.
    float Speed = 3;
    void FixedUpdate() override {
        auto& t = GetTransform();
        glm::vec3 p = t.Position();
        p.x += Speed * static_cast<float>(GetTime().FixedDeltaTime());
        // The position past the edge is kept and only the direction turns; the next step, of equal
        // length, leads back inside. At 3 units/s and 0.02 s a step is 0.06, so 248.03 is followed
        // by 247.97.
        if (p.x < 8 || p.x > 248) Speed = -Speed;
        t.SetPosition(p);
        // Every walker counts from zero and starts in the same frame, so all of them flip
        // together, every 0.5 s at 0.02 s a step. Those frames carry all the parameter changes.
        if (++steps % 25 == 0) animator->SetBool("IsMove", !animator->GetBool("IsMove"));
    }
    // Not owned: the animator on the same object. It must be set before the first fixed step, as
    // FixedUpdate uses it unchecked.
    sw::Animator* animator = nullptr;

private:
    int steps = 0;
};

struct World {
    std::filesystem::path dir;
    std::unique_ptr<sw::Engine> engine;

    // Without animated, the entities get only a trigger volume, so nothing here walks or animates.
    explicit World(int entities, bool animated) {
        // The entity count is in the name, so worlds of different sizes have separate folders,
        // while a repeated run of one size writes to the same path again.
        dir = std::filesystem::temp_directory_path() / ("sw_world_bench_" + std::to_string(entities));
        std::filesystem::create_directories(dir / "Anim");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // an animator is given the controller. Walker drives only IsMove, which switches between
        // Idle and Walk.
        std::ofstream(dir / "Anim/Walker.json") << R"({"model": "Models/Role", "states": [
            {"name": "Idle", "clip": "idle", "loop": true}, {"name": "Walk", "clip": "walk", "loop": true},
            {"name": "Act", "clip": "act"}],
          "parameters": [{"name": "IsMove", "type": "bool"}, {"name": "Hit", "type": "trigger"}],
          "transitions": [
            {"from": "Any", "to": "Act", "conditions": [{"parameter": "Hit"}]},
            {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "IsMove"}]},
            {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "IsMove", "mode": "ifNot"}]},
            {"from": "Act", "to": "Idle", "hasExitTime": true, "exitTime": 1}]})";
        engine = std::make_unique<sw::Engine>(sw::EngineOptions{.AssetDir = dir});
        sw::RegisterWorld(*engine);
        sw::AnimatorSystem::Of(*engine).SetClipLengths(std::make_shared<FixedClips>());
        // The fixed seed gives the same layout on every run. The area doesn't grow with the count,
        // so 700 entities stand seven times as densely as 100, and the per-entity comparison
        // includes the additional overlaps.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> place(8, 248);
        for (int i = 0; i < entities; ++i) {
            auto& obj = engine->GetWorld().CreateGameObject("E" + std::to_string(i));
            obj.GetTransform().SetPosition({place(rng), 0, place(rng)});
            obj.AddComponent<sw::SphereTrigger>().SetRadius(i % 3 == 0 ? 2.5f : 1.0f);
            if (!animated) continue;
            auto& animator = obj.AddComponent<sw::Animator>();
            animator.SetController("Anim/Walker");
            auto& walker = obj.AddComponent<Walker>();
            walker.animator = &animator;
            // Neighbours in creation order walk in opposite directions, so volumes keep meeting
            // and parting.
            walker.Speed = i % 2 ? 3.0f : -3.0f;
        }
        // One step outside the timed loop, so first-frame work isn't measured.
        engine->Step(0.02);
    }
    ~World() {
        // The engine is destroyed before the folder it uses as its asset directory is removed.
        engine.reset();
        std::filesystem::remove_all(dir);
    }
};

void Entities(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)), true);
    for (auto _ : state) world.engine->Step(0.02);
    // Rate and invert together give time per entity and frame, in seconds: 1,000 frames of 700
    // entities in 0.7 s come to 1e-6, which the console shows with a micro prefix.
    state.counters["us_per_entity"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Entities)->Arg(100)->Arg(700)->Unit(benchmark::kMicrosecond);

void TriggerCheck(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)), false);
    auto& triggers = sw::TriggerSystem::Of(*world.engine);
    // Looked up once, outside the timing; the pointers stay valid because the loop neither creates
    // nor destroys objects.
    const auto volumes = world.engine->GetWorld().FindObjectsOfType<sw::SphereTrigger>();
    float shift = 0.1f;
    for (auto _ : state) {
        // Move every volume a little, so each check sees new positions.
        for (auto* v : volumes) {
            glm::vec3 c = v->Center();
            v->SetCenter({c.x + shift, 0, 0});
        }
        // The shift alternates between +0.1 and -0.1, so the shifts cancel in pairs instead of
        // adding up over many iterations.
        shift = -shift;
        // Called directly rather than through Step, so no other frame work is counted; the time
        // does include moving the volumes.
        triggers.Check();
    }
}
BENCHMARK(TriggerCheck)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Keeps the measured times to print the goals at the end.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Seconds;  // per iteration, by run name
    void ReportRuns(const std::vector<Run>& runs) override {
        // The accumulated time is the total over all iterations, in seconds whatever unit the
        // benchmark displays: 0.35 s over 1,000 iterations is stored as 0.00035.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                Seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // -1 stands for a benchmark that didn't run, for example under a filter; the tests for a
    // positive time below then leave out its goal line.
    auto find = [&](const std::string& name) {
        auto it = reporter.Seconds.find(name);
        return it == reporter.Seconds.end() ? -1.0 : it->second;
    };
    const double small = find("Entities/100"), large = find("Entities/700"), check = find("TriggerCheck/1000");
    if (small > 0 && large > 0) {
        // Seconds per frame become microseconds per entity: 80 us at 100 is 0.8 and 700 us at 700
        // is 1.0, a ratio of 1.25.
        const double perSmall = small / 100 * 1e6, perLarge = large / 700 * 1e6;
        std::printf("per entity and frame: %.3f us at 100, %.3f us at 700: ratio %.2f (goal: at most 2) %s\n",
                    perSmall, perLarge, perLarge / perSmall, perLarge / perSmall <= 2.0 ? "met" : "MISSED");
    }
    if (check > 0)
        std::printf("trigger checks of 1000 volumes: %.3f ms per fixed step (goal: under 1 ms) %s\n", check * 1e3,
                    check < 1e-3 ? "met" : "MISSED");
    return 0;
}
