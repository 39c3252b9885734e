#include "platform/core/Engine.h"

#include "platform/core/Log.h"
#include "platform/core/Template.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

namespace sw {

namespace {

// The engine whose frame (or Scope) runs on this thread.
thread_local Engine* running = nullptr;

// Every engine of the process, to know when one is alone: the census is written when an engine
// is made or goes, and `onlyEngine` is what an accessor outside every frame reads.
struct Census {
    std::mutex Mutex;
    std::vector<Engine*> Engines;
};
Census& Engines() {
    static Census census;
    return census;
}
constinit std::atomic<Engine*> onlyEngine{nullptr};

void Count(Engine* engine, bool made) {
    Census& census = Engines();
    std::lock_guard lock(census.Mutex);
    if (made) {
        census.Engines.push_back(engine);
    } else {
        std::erase(census.Engines, engine);
    }
    Engine* only = census.Engines.size() == 1 ? census.Engines.front() : nullptr;
    onlyEngine.store(only, std::memory_order_release);
}

}  // namespace

Engine* Engine::Current() {
    if (running) return running;
    return onlyEngine.load(std::memory_order_acquire);
}

EngineServices& Engine::CurrentServices() {
    if (Engine* engine = Current()) return engine->services;
    return ServicesOutsideEngines();
}

EngineServices& Engine::ServicesOutsideEngines() {
    thread_local EngineServices outside;
    return outside;
}

Engine::Scope::Scope(Engine& engine) : outer(running) { running = &engine; }

Engine::Scope::~Scope() { running = outer; }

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
    Count(this, true);
}

Engine::~Engine() {
    // No longer anyone's engine outside its frames; its own code still finds it while it goes.
    Count(this, false);
    Scope scope(*this);
    // Components may use the scheduler, the resources and the services in OnDestroy: end the
    // objects first.
    world->DestroyAll();
    services.Clear();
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
    if (stepping) {
        Log::Error("Engine::Step: called from inside a frame; ignored");
        return;
    }
    stepping = true;
    Scope scope(*this);
    const int fixedSteps = time.BeginFrame(dt);

    RunSystems(EFramePhase::Input);

    world->RunStarts();
    for (int i = 0; i < fixedSteps; ++i) {
        time.BeginFixedStep();
        world->RunHook(World::EHook::FixedUpdate);
        RunSystems(EFramePhase::FixedStep);
        time.EndFixedStep();
    }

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
