// Speed goals of the engine core, for a room at its busiest (a few thousand components):
//   - one frame with 2000 updating components, each with a running routine: well under 1 ms;
//   - making and destroying a 10-node template: well under 50 us per copy;
//   - tearing down a room: destroying 2000 objects (each with a routine and a delayed call)
//     costs at most 12x destroying 200, i.e. linear in the number of objects.
#include "platform/core/Engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Mover : sw::Component {
    float Speed = 1.0f;
    void Update() override { GetTransform().Translate({0, 0, Speed * static_cast<float>(GetTime().DeltaTime())}); }
    sw::Routine Blink() {
        while (true) co_await sw::NextFrame{};
    }
};

void FrameWithManyComponents(benchmark::State& state) {
    sw::Engine engine(sw::EngineOptions{.AssetDir = "."});
    for (int i = 0; i < state.range(0); ++i) {
        auto& mover = engine.GetWorld().CreateGameObject("Mover").AddComponent<Mover>();
        mover.StartCoroutine(mover.Blink());
    }
    for (auto _ : state) engine.Step(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FrameWithManyComponents)->Arg(200)->Arg(2000);

void InstantiateAndDestroyTemplate(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "sw_engine_bench_assets";
    std::filesystem::create_directories(dir / "Entity");
    {
        std::ofstream out(dir / "Entity" / "Role.json");
        out << R"({"name": "Role", "components": [{"type": "Mover"}], "children": [)";
        for (int i = 0; i < 9; ++i) out << (i ? "," : "") << R"({"name": "Part", "position": [0, 1, 0]})";
        out << "]}";
    }
    sw::Engine engine(sw::EngineOptions{.AssetDir = dir});
    engine.RegisterComponentType<Mover>("Mover");
    for (auto _ : state) {
        sw::GameObject* role = engine.GetWorld().Instantiate("Entity/Role", glm::vec3(1, 0, 1), glm::quat(1, 0, 0, 0));
        engine.GetWorld().Destroy(role);
        engine.Step(1.0 / 60);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(InstantiateAndDestroyTemplate);

// One object of a room as teardown finds it: a routine waiting for its time and a delayed call
// still pending, both of which the scheduler has to end. Nothing runs per frame, so the frames
// the teardown needs cost the same small amount at any size.
struct Waiter : sw::Component {
    sw::Routine Wait() {
        while (true) co_await sw::Seconds{600.0};
    }
};

void MakeWaiters(sw::Engine& engine, int count, std::vector<sw::GameObject*>& objects) {
    objects.clear();
    for (int i = 0; i < count; ++i) {
        sw::GameObject& object = engine.GetWorld().CreateGameObject("Waiter");
        auto& waiter = object.AddComponent<Waiter>();
        waiter.StartCoroutine(waiter.Wait());
        waiter.Invoke("later", [] {}, 60.0);
        objects.push_back(&object);
    }
    engine.Step(1.0 / 60);  // awake and started, as a room's objects are
}

// Everything the teardown costs: the Destroy calls, the frame that ends the objects (OnDisable,
// OnDestroy, their calls and routines cancelled, the objects freed), and the next frame, whose
// scheduler pass drops the entries the components left behind.
[[gnu::noinline]] void DestroyWaiters(sw::Engine& engine, const std::vector<sw::GameObject*>& objects) {
    for (sw::GameObject* object : objects) engine.GetWorld().Destroy(object);
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);
}

// Evicts the caches: a room's objects are made long before the room is left, so its teardown
// finds them in memory, not in the cache the making has just filled. Without this, 200 objects
// would still sit in the core's own cache when destroyed and 2000 would not, and the comparison
// would be one of cache sizes.
void EvictCaches() {
    static std::vector<std::uint64_t> sweep(64u << 20 >> 3);  // 64 MB, more than the last level
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < sweep.size(); i += 8) sum += ++sweep[i];
    benchmark::DoNotOptimize(sum);
}

void TearDownObjects(benchmark::State& state) {
    sw::Engine engine(sw::EngineOptions{.AssetDir = "."});
    const int count = static_cast<int>(state.range(0));
    const bool cold = state.range(1) != 0;
    std::vector<sw::GameObject*> objects;
    // Warm-up: one round at this size first, so the engine's lists have grown to it.
    MakeWaiters(engine, count, objects);
    DestroyWaiters(engine, objects);
    for (auto _ : state) {
        state.PauseTiming();
        MakeWaiters(engine, count, objects);
        if (cold) EvictCaches();
        state.ResumeTiming();
        DestroyWaiters(engine, objects);
    }
    if (engine.GetWorld().ObjectCount() != 0) state.SkipWithError("objects outlived their teardown");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TearDownObjects)
    ->ArgNames({"objects", "cold"})
    ->Args({200, 0})
    ->Args({2000, 0})
    ->Args({200, 1})
    ->Args({2000, 1})
    ->Repetitions(9)
    ->ComputeStatistics("min", [](const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); })
    ->ReportAggregatesOnly(true);

// Prints how the teardown of 10x the objects compares with the smaller one: the fastest of the
// repetitions of each, which the rest of a shared machine disturbs least (a busy neighbour only
// ever makes a run slower), with the repetitions of the sizes interleaved.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                Fastest[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> Fastest;
};

}  // namespace

int main(int argc, char** argv) {
    // The repetitions of different cases are interleaved unless the command line says otherwise,
    // so a stretch of load on the machine falls on both sizes of the teardown.
    std::vector<char*> args(argv, argv + argc);
    bool interleaving = false;
    for (char* arg : args) interleaving |= std::string(arg).starts_with("--benchmark_enable_random_interleaving");
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (!interleaving) args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* cache : {"0", "1"}) {
        const auto small = reporter.Fastest.find(std::string("TearDownObjects/objects:200/cold:") + cache);
        const auto large = reporter.Fastest.find(std::string("TearDownObjects/objects:2000/cold:") + cache);
        if (small == reporter.Fastest.end() || large == reporter.Fastest.end() || small->second <= 0) continue;
        std::printf("%steardown of 2000 objects / 200 objects, %s: %.1f us / %.1f us (fastest of 9): %.1fx (goal <= 12x)\n",
                    std::string(cache) == "0" ? "\n" : "", std::string(cache) == "0" ? "just made" : "from memory",
                    large->second / 1e3, small->second / 1e3, large->second / small->second);
    }
    benchmark::Shutdown();
    return 0;
}
