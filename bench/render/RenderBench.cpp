// Frames of the island as the window draws them: the generated terrain and resources, the
// local role by a tree, a crowd of roles and creatures walking in view, more resources around
// them, and an effect's particles (the arguments: roles, creatures, resources added, graphics
// quality 0 low, 1 medium, 2 high). Each iteration is one whole frame (logic, world pass, UI pass, swap)
// with the GPU waited for after each pass, so the times are what the drawing costs. Counters:
// whole frames per second (the swap included), milliseconds per pass, triangles and draw calls.
// Goals on Mesa llvmpipe at 1280 x 720: low with 20 roles and 15 creatures at least 60 frames
// per second with 15 cores, 30 with 2; in the busy view (20 roles, 10 creatures, 30 resources
// and more, particles) medium at least 60 with 2 cores (LP_NUM_THREADS=2, pinned to two cores
// with taskset) and high at least 60 with all cores. Printed after the run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/DesktopRunner.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/WorldPass.h"
#include "platform/ui/RectTransform.h"
#include "platform/world/GraphicsQuality.h"
#include "platform/world/MeshAsset.h"
#include "platform/world/WorldFacilities.h"
#include "tests/desktop/WorldScene.h"

namespace {

// CPU time of the whole process so far (all threads), seconds: on a shared machine this says
// what a frame costs even when the wall clock waits for other people's work.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Result {
    std::string Name;
    double Fps = 0, Logic = 0, World = 0, Ui = 0;
    double Cpu = 0;  // ms of CPU per frame, every thread of the process (llvmpipe's included)
    long long Triangles = 0;
    int DrawCalls = 0;
};
std::vector<Result> results;

void IslandFrame(benchmark::State& state) {
    if (!sw::DesktopRunner::DisplayAvailable()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    sw::Screen::SetSize({1280, 720});
    sw::Engine engine;
    sw::RegisterWorld(engine);
    sw::RegisterMeshes(engine);
    sw::test::WorldScene scene;
    const int roles = static_cast<int>(state.range(0)), creatures = static_cast<int>(state.range(1));
    const int scenery = static_cast<int>(state.range(2));
    const auto quality = static_cast<sw::EGraphicsQuality>(state.range(3));
    engine.Services().Get<sw::GraphicsOptions>().Quality = quality;
    engine.GetScenes().RegisterScene("Bench", [&](sw::Engine& e) {
        scene.Build(e);
        scene.AddCrowd(e.GetWorld(), roles - 2, creatures - 2);  // the scene has two of each
        scene.AddScenery(e.GetWorld(), scenery);
    });
    engine.GetScenes().LoadScene("Bench");
    sw::DesktopOptions options;
    options.Window = {"render bench", 1280, 720, false, false};
    sw::DesktopRunner runner(engine, options);
    std::string error;
    if (!runner.Open(error)) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    runner.GetRenderer().SetTimed(true);
    for (int i = 0; i < 30; ++i) runner.Frame(1.0 / 60);  // models uploaded, averages settled
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) runner.Frame(1.0 / 60);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuPerFrame = (ProcessCpuSeconds() - cpuStart) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    const sw::FrameTimes& t = runner.AverageFrameTimes();
    const sw::WorldStats& stats = runner.GetWorldPass().Stats();
    // Whole frames, the swap included.
    const std::string name = std::string(sw::GraphicsOptions::Name(quality)) + ", " + std::to_string(roles) +
                             " roles, " + std::to_string(creatures) + " creatures, " + std::to_string(stats.Meshes) +
                             " meshes drawn";
    // The benchmark library runs a case more than once to choose its iterations: the last run counts.
    const Result measured{name, static_cast<double>(state.iterations()) / seconds, t.Logic * 1e3, t.World * 1e3,
                          t.Ui * 1e3, cpuPerFrame * 1e3, stats.Triangles, stats.DrawCalls};
    auto same = std::find_if(results.begin(), results.end(), [&](const Result& r) { return r.Name == name; });
    const Result& last = same != results.end() ? (*same = measured) : results.emplace_back(measured);
    state.counters["fps"] = last.Fps;
    state.counters["logic_ms"] = last.Logic;
    state.counters["world_ms"] = last.World;
    state.counters["ui_ms"] = last.Ui;
    state.counters["cpu_ms"] = last.Cpu;
    state.counters["triangles"] = static_cast<double>(last.Triangles);
    state.counters["draw_calls"] = last.DrawCalls;
}
// Today's low figure first (20 roles, 15 creatures), then the busy view at each level.
BENCHMARK(IslandFrame)
    ->Args({20, 15, 0, 0})
    ->Args({20, 10, 24, 0})
    ->Args({20, 10, 24, 1})
    ->Args({20, 10, 24, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* threads = std::getenv("LP_NUM_THREADS");  // NOLINT(concurrency-mt-unsafe): one thread here
    std::printf("\nisland at 1280x720 (LP_NUM_THREADS=%s):\n", threads ? threads : "all cores");
    for (const Result& r : results)
        std::printf("  %s: %.1f fps (logic %.2f ms, world %.2f ms, UI %.2f ms; CPU %.1f ms a frame), %lld triangles, "
                    "%d draw calls\n",
                    r.Name.c_str(), r.Fps, r.Logic, r.World, r.Ui, r.Cpu, r.Triangles, r.DrawCalls);
    std::printf("goals: low >= 60 fps with 15 cores, >= 30 with 2; medium >= 60 with 2 cores, high >= 60 with all; "
                "<= 60000 triangles, <= 120 draw calls\n");
    return 0;
}
