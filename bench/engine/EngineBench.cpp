// Speed goals of the engine core, for a room at its busiest (a few thousand components):
//   - one frame with 2000 updating components, each with a running routine: well under 1 ms;
//   - making and destroying a 10-node template: well under 50 us per copy;
//   - tearing down a room: destroying 2000 objects (each with a routine and a delayed call)
//     costs at most 12x destroying 200, i.e. linear in the number of objects.
#include "platform/core/Engine.h"

#include <benchmark/benchmark.h>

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

// Destroys `range(0)` objects at once, each owning a running routine and a pending delayed call:
// the frame that ends them all is what the timer sees.
void TearDownObjects(benchmark::State& state) {
    sw::Engine engine(sw::EngineOptions{.AssetDir = "."});
    std::vector<sw::GameObject*> objects;
    for (auto _ : state) {
        state.PauseTiming();
        objects.clear();
        for (int i = 0; i < state.range(0); ++i) {
            sw::GameObject& object = engine.GetWorld().CreateGameObject("Mover");
            auto& mover = object.AddComponent<Mover>();
            mover.StartCoroutine(mover.Blink());
            mover.Invoke("later", [] {}, 60.0);
            objects.push_back(&object);
        }
        engine.Step(1.0 / 60);
        state.ResumeTiming();
        for (sw::GameObject* object : objects) engine.GetWorld().Destroy(object);
        engine.Step(1.0 / 60);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TearDownObjects)->Arg(200)->Arg(2000);

// Prints how the teardown of 10x the objects compares with the smaller one.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) Times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto small = reporter.Times.find("TearDownObjects/200");
    const auto large = reporter.Times.find("TearDownObjects/2000");
    if (small != reporter.Times.end() && large != reporter.Times.end() && small->second > 0) {
        std::printf("\nteardown of 2000 objects / 200 objects: %.1fx (goal <= 12x)\n", large->second / small->second);
    }
    benchmark::Shutdown();
    return 0;
}
