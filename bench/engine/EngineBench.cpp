// Speed goals of the engine core, for a room at its busiest (a few thousand components):
//   - one frame with 2000 updating components, each with a running routine: well under 1 ms;
//   - making and destroying a 10-node template: well under 50 us per copy.
#include "platform/core/Engine.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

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

}  // namespace

BENCHMARK_MAIN();
