// Speed goal of the UI listing (the driver's `ui` request, the autoplay's look at the screen):
//   - 30,000 buttons of one name under one parent (a hostile room list) listed in under 0.1 s.
// The listing must stay linear in the number of elements however many siblings share a name.
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTree.h"

#include <benchmark/benchmark.h>

namespace {

void ListSameNamedButtons(benchmark::State& state) {
    sw::Engine engine(sw::EngineOptions{.AssetDir = "."});
    engine.GetScenes().RegisterScene("Lobby", [](sw::Engine&) {});
    engine.GetScenes().LoadScene("Lobby");
    engine.Step(1.0 / 60);
    sw::World& world = engine.GetWorld();
    sw::GameObject& layer = world.CreateGameObject("Canvas");
    layer.AddComponent<sw::RectTransform>();
    layer.AddComponent<sw::Canvas>();
    sw::GameObject& content = world.CreateGameObject("Content", &layer);
    content.AddComponent<sw::RectTransform>();
    for (int i = 0; i < state.range(0); ++i) {
        sw::GameObject& item = world.CreateGameObject("RoomItem", &content);
        item.AddComponent<sw::RectTransform>();
        item.AddComponent<sw::Button>();
        sw::GameObject& caption = world.CreateGameObject("RoomName", &item);
        caption.AddComponent<sw::RectTransform>();
        caption.AddComponent<sw::Text>().Value = "room";
    }
    for (auto _ : state) benchmark::DoNotOptimize(sw::UiTree::Elements(world));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ListSameNamedButtons)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
