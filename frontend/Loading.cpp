#include "frontend/Loading.h"

#include "frontend/FrontendScenes.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Bar.h"
#include "screens/UISound.h"

#include <algorithm>

namespace sw {

std::string Loading::NextSceneName() {
    const auto* state = Engine::CurrentServices().Find<EngineState>();
    return state ? state->NextSceneName : EngineState{}.NextSceneName;
}

void Loading::SetNextSceneName(std::string scene) {
    Engine::CurrentServices().Get<EngineState>().NextSceneName = std::move(scene);
}

void Loading::LoadScene(Engine& engine, std::string nextScene) {
    engine.Services().Get<EngineState>().NextSceneName = std::move(nextScene);
    FrontendScenes::Switch(engine, FrontendScenes::LoadingName);
}

double Loading::AdvanceBar(double value, float progress, double frameSeconds) {
    // With progress 0.5, a bar at 0.49 and a 0.02 s frame, the bar moves to 0.51, then holds until
    // progress passes it or reaches 0.9.
    if (progress >= 0.9f || value < progress) return value + frameSeconds;
    return value;
}

void Loading::Start() { StartCoroutine(LoadNext(), "LoadNext"); }

void Loading::ShowBar() {
    if (slider) slider->SetValue(static_cast<float>(std::min(bar, 1.0)));
}

Routine Loading::LoadNext() {
    const std::string next = GetEngine().Services().Get<EngineState>().NextSceneName;
    if (next.empty()) {
        Log::Error("loading next scene is null");
        co_return;
    }
    bar = 0.0;
    ShowBar();
    UISound::StopBackground();
    std::shared_ptr<AsyncOperation> load = GetEngine().GetScenes().LoadSceneAsync(next);
    if (!load) co_return;  // unknown scene, logged by the scene manager
    load->AllowSceneActivation = false;
    for (;;) {
        co_await NextFrame{};
        bar = AdvanceBar(bar, load->Progress(), GetTime().DeltaTime());
        ShowBar();
        // A tolerance for the sum of frame durations, so 60 frames of 1/60 s make one second.
        if (bar >= 1.0 - 1e-9) {
            load->AllowSceneActivation = true;
            co_return;
        }
    }
}

}  // namespace sw
