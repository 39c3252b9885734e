#include "config/GlobalPrefabs.h"

#include "platform/core/Engine.h"

namespace sw {

GlobalPrefabs* GlobalPrefabs::Instance() {
    const auto* state = Engine::CurrentServices().Find<EngineState>();
    return state ? state->Live.Get() : nullptr;
}

void GlobalPrefabs::Awake() {
    EngineState& state = GetEngine().Services().Get<EngineState>();
    if (state.Live) return;
    DontDestroyOnLoad(&GetGameObject());
    state.Live = Handle<GlobalPrefabs>(this);
}

}  // namespace sw
