// CPU skinning benchmarks on the generated human:
//   PoseMatrices     sample a clip and build the skinning matrices (what a renderer uploads per
//                    character and frame); goal: 700 characters within 2 ms per frame.
//   SnapshotVertices skin every vertex on the CPU (a thrown spear sticking to a body, rare);
//                    goal: under 0.1 ms.
// After the run the goals are printed with the measured numbers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/core/Engine.h"
#include "platform/world/MeshAsset.h"
#include "platform/world/SkinnedMeshRenderer.h"

namespace {

std::map<std::string, double> nanosPerCall;

struct Human {
    sw::Engine engine;
    sw::SkinnedMeshRenderer* skin = nullptr;
    Human() {
        sw::RegisterMeshes(engine);
        skin = &engine.GetWorld().CreateGameObject("Body").AddComponent<sw::SkinnedMeshRenderer>();
        skin->SetMesh("Models/human");
    }
};

void PoseMatrices(benchmark::State& state) {
    Human human;
    if (!human.skin->GetMesh()) {
        state.SkipWithError("no Models/human in the asset folder");
        return;
    }
    float t = 0;
    for (auto _ : state) {
        t += 0.016f;
        human.skin->SetPose("walk", t, true);
        benchmark::DoNotOptimize(human.skin->SkinMatrices().data());
    }
}

void SnapshotVertices(benchmark::State& state) {
    Human human;
    if (!human.skin->GetMesh()) {
        state.SkipWithError("no Models/human in the asset folder");
        return;
    }
    human.skin->SetPose("run", 0.2f);
    for (auto _ : state) benchmark::DoNotOptimize(human.skin->SnapshotVertices());
}

BENCHMARK(PoseMatrices);
BENCHMARK(SnapshotVertices);

class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) nanosPerCall[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double pose = nanosPerCall["PoseMatrices"], snapshot = nanosPerCall["SnapshotVertices"];
    std::printf("goal: 700 characters posed within 2 ms: %.3f ms (%s)\n", pose * 700 / 1e6,
                pose * 700 / 1e6 < 2.0 ? "met" : "missed");
    std::printf("goal: one snapshot under 0.1 ms: %.4f ms (%s)\n", snapshot / 1e6, snapshot / 1e6 < 0.1 ? "met" : "missed");
    return 0;
}
