/*
 * Builds the engine's parts and drives them through one frame at a time. Step opens the frame on
 * the clock, then alternates between the world's hooks, the scheduler and the systems that
 * RunSystems picks by phase. Systems share one vector: adding appends, removing only marks, and
 * Step erases the marked ones at the end of the frame, so loops by index stay valid throughout.
 */
#include "platform/core/Engine.h"

#include "platform/core/Log.h"
#include "platform/core/Template.h"

#include <exception>

namespace sw {

Engine::Engine(EngineOptions options)
    : resources(std::make_unique<Resources>(options.AssetDir.empty() ? Resources::DefaultRoot() : options.AssetDir)),
      scheduler(std::make_unique<Scheduler>(time)),
      world(std::make_unique<World>(*this)),
      scenes(std::make_unique<SceneManager>(*this)) {
    time.SetFixedDeltaTime(options.FixedDeltaTime);
    resources->RegisterKind<Template>({".json"}, [](const Bytes& bytes, const std::string& path) {
        std::string error;
        auto parsed = Template::ParseText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                          path, &error);
        if (!parsed) {
            Log::Error("Template " + path + ": " + error);
            return std::shared_ptr<const Template>();
        }
        return std::make_shared<const Template>(std::move(*parsed));
    });
}

Engine::~Engine() {
    // Components may use the scheduler and resources in OnDestroy: end the objects first.
    world->DestroyAll();
}

SystemId Engine::AddSystem(EFramePhase phase, std::string name, std::function<void()> run) {
    // Ids count up from 1 and are not reused, so zero stays free for "none" and an old id cannot
    // hit a newer system.
    SystemId id{nextSystemId++};
    systems.push_back({id, phase, std::move(name), std::move(run)});
    return id;
}

void Engine::RemoveSystem(SystemId id) {
    for (auto& system : systems)
        if (system.Id == id) system.Removed = true;
}

void Engine::RunSystems(EFramePhase phase) {
    // Taken before the loop, so a system added by another one here waits for the next run of its
    // phase.
    const std::size_t count = systems.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (systems[i].Removed || systems[i].Phase != phase) continue;
        auto run = systems[i].Run;  // a system may add systems, which can move the vector
        try {
            run();
        } catch (const std::exception& e) {
            Log::Error("System '" + systems[i].Name + "' (" + FramePhaseName(phase) + "): " + e.what());
        }
    }
}

// One frame, in the order of FramePhase.h.
void Engine::Step(double dt) {
    // A nested Step would erase marked systems while the outer RunSystems still counts on the old
    // size.
    if (stepping) {
        Log::Error("Engine::Step: called from inside a frame; ignored");
        return;
    }
    stepping = true;
    const int fixedSteps = time.BeginFrame(dt);

    RunSystems(EFramePhase::Input);

    world->RunStarts();
    for (int i = 0; i < fixedSteps; ++i) {
        time.BeginFixedStep();
        world->RunHook(World::EHook::FixedUpdate);
        RunSystems(EFramePhase::FixedStep);
        time.EndFixedStep();
    }

    // Once more, for components that were added during the fixed steps and must start before their
    // first Update.
    world->RunStarts();
    world->RunHook(World::EHook::Update);

    scheduler->Run();

    RunSystems(EFramePhase::Animators);
    RunSystems(EFramePhase::Tweens);

    world->RunHook(World::EHook::LateUpdate);

    world->ProcessDestroys();
    scenes->EndOfFrame();
    RunSystems(EFramePhase::EndOfFrame);

    RunSystems(EFramePhase::Render);

    world->Collect();
    std::erase_if(systems, [](const System& system) { return system.Removed; });
    stepping = false;
}

}  // namespace sw
