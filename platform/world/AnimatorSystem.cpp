// The engine's animator registry and the Animators phase.
#include "platform/world/AnimatorSystem.h"

#include "platform/world/Animator.h"
#include "platform/world/WorldFacilities.h"

namespace sw {

// Finds or creates the engine's animator registry and drives its animators. Of tries the cached
// facility first, then the world, then registration, and builds a holder object only if those give
// nothing; whichever is found is cached. Awake hooks Tick into the frame and OnDestroy unhooks it,
// while Add appends animators that Tick then walks in order.
AnimatorSystem& AnimatorSystem::Of(Engine& engine) {
    if (auto* known = engine.Facility<AnimatorSystem>()) return *known;
    World& world = engine.GetWorld();
    if (auto* found = world.FindObjectOfType<AnimatorSystem>(true)) return engine.SetFacility(*found);
    RegisterWorld(engine);  // makes the system too, on the first call
    if (auto* made = world.FindObjectOfType<AnimatorSystem>(true)) return engine.SetFacility(*made);
    GameObject& holder = world.CreateGameObject("[Animators]");
    world.DontDestroyOnLoad(&holder);
    return engine.SetFacility(holder.AddComponent<AnimatorSystem>());
}

void AnimatorSystem::Awake() {
    // The callback captures this, so the id is kept for OnDestroy to remove it before the
    // component is gone.
    system = GetEngine().AddSystem(EFramePhase::Animators, "Animators",
                                   [this] { Tick(static_cast<float>(GetTime().DeltaTime())); });
}

void AnimatorSystem::OnDestroy() {
    GetEngine().RemoveSystem(system);
}

void AnimatorSystem::RegisterBehaviour(std::string typeName, BehaviourFactory factory) {
    // Registering a name again replaces its factory.
    factories[std::move(typeName)] = std::move(factory);
}

bool AnimatorSystem::HasBehaviour(std::string_view typeName) const {
    return factories.find(typeName) != factories.end();
}

std::unique_ptr<StateMachineBehaviour> AnimatorSystem::CreateBehaviour(std::string_view typeName) const {
    auto it = factories.find(typeName);
    if (it == factories.end()) return nullptr;
    return it->second();
}

void AnimatorSystem::Add(Animator& animator) {
    animators.emplace_back(&animator);
}

void AnimatorSystem::Tick(float dt) {
    std::erase_if(animators, [](const Handle<Animator>& a) { return !a; });
    // Animators woken during this tick (a behaviour that instantiates) start with the next one.
    const std::size_t count = animators.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Indexing stays valid if Add reallocates the vector mid-loop, and the handle is resolved
        // at its turn because an earlier animator may have destroyed this one.
        Animator* animator = animators[i].Get();
        if (animator && animator->IsActiveAndEnabled()) animator->Tick(dt);
    }
}

}  // namespace sw
