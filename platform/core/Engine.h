// The engine: owns the world of objects, the clock, the scheduler of delayed calls and
// routines, the scenes, the resource store and the component types, and runs one frame per
// Step in the order of FramePhase.h. Backends (headless, desktop) own an Engine and call Step.
//
// Game code reaches the engine through its objects (component.GetEngine()) or is handed it. The
// state the game keeps as "the one of its kind" (the live hub, the message boxes...) lives in
// the engine's Services(); the static accessors of those classes reach it through Current(), the
// engine whose frame runs on this thread, so several engines can live side by side.
#pragma once

#include "platform/core/ComponentRegistry.h"
#include "platform/core/EngineServices.h"
#include "platform/core/FramePhase.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Resources.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Template.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace sw {

struct EngineOptions {
    std::filesystem::path AssetDir;  // empty: Resources::DefaultRoot()
    double FixedDeltaTime = 0.02;
};

// Names one registered per-frame system, for RemoveSystem. Zero is "none".
struct SystemId {
    std::uint64_t Value = 0;
    explicit operator bool() const { return Value != 0; }
    bool operator==(const SystemId&) const = default;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs one frame of `dt` seconds of frame clock (a negative delta counts as zero). A call from
    // inside a frame is refused with an error line.
    void Step(double dt);

    World& GetWorld() { return *world; }
    const Time& GetTime() const { return time; }
    Time& GetTime() { return time; }
    Scheduler& GetScheduler() { return *scheduler; }
    SceneManager& GetScenes() { return *scenes; }
    Resources& GetResources() { return *resources; }
    ComponentRegistry& GetComponentTypes() { return componentTypes; }
    const ComponentRegistry& GetComponentTypes() const { return componentTypes; }

    // Per-frame work of a facility, run at `phase` every frame (FixedStep: every fixed step),
    // after the systems added before it to that phase. Safe to add or remove during a frame;
    // a system added during its own phase runs from the next frame.
    SystemId AddSystem(EFramePhase phase, std::string name, std::function<void()> run);
    void RemoveSystem(SystemId id);

    // Shorthand for GetComponentTypes().Register<T>(typeName).
    template <class T>
    void RegisterComponentType(std::string typeName) {
        componentTypes.Register<T>(std::move(typeName));
    }

    // Whether anything shows this engine's frames: a window draws them, or a driver reads their
    // screen-space state. On by default. A client nobody watches (one of many bots) turns it
    // off, and work that only feeds the picture is skipped (labels gliding to their screen
    // places, a held prop following the hand's joint); what game logic reads stays the same.
    void SetPresented(bool on) { presented = on; }
    bool IsPresented() const { return presented; }

    // The engine's one facility of type T (keyboard, audio, triggers...: a component on a hidden
    // persistent object, made on first use), remembered by its Of(engine) so that finding it
    // again is a look-up, not a search of every object; none once it is destroyed.
    template <class T>
    T* Facility() const {
        auto found = facilities.find(std::type_index(typeid(T)));
        return found == facilities.end() ? nullptr : static_cast<T*>(found->second.Get());
    }
    template <class T>
    T& SetFacility(T& facility) {
        facilities[std::type_index(typeid(T))] = Handle<Component>(&facility);
        return facility;
    }

    // The services of the code above the engine, destroyed with it after its objects (whose
    // OnDestroy may still use them), the newest first.
    EngineServices& Services() { return services; }

    // The engine whose code runs on this thread: the one in Step (or held by a Scope) here; else,
    // outside every frame, the engine when it is the only one in the process (a test's engine,
    // the program's own); else none (several engines and none of them running here).
    static Engine* Current();
    // Current()'s services, or, when no engine is current, this thread's services outside every
    // engine (what a test of one piece without an engine, or the start-up before the engine
    // exists, selects or sets).
    static EngineServices& CurrentServices();
    // This thread's services outside every engine.
    static EngineServices& ServicesOutsideEngines();

    // Makes `engine` the current one of this thread while it lives, then restores the one before
    // (scopes nest). Step, the engine's destruction and the runners hold one; so does start-up
    // code that sets an engine's services from outside its frames.
    class Scope {
    public:
        explicit Scope(Engine& engine);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Engine* outer;
    };

    // Asks the main loop to end after this frame.
    void Quit() { quitRequested = true; }
    bool IsQuitRequested() const { return quitRequested; }

private:
    struct System {
        SystemId Id;
        EFramePhase Phase;
        std::string Name;
        std::function<void()> Run;
        bool Removed = false;
    };

    void RunSystems(EFramePhase phase);

    Time time;
    ComponentRegistry componentTypes;
    EngineServices services;  // cleared by ~Engine once the objects are gone
    std::unique_ptr<Resources> resources;
    std::unique_ptr<Scheduler> scheduler;
    std::unique_ptr<World> world;
    std::unique_ptr<SceneManager> scenes;
    std::vector<System> systems;
    std::unordered_map<std::type_index, Handle<Component>> facilities;
    std::uint64_t nextSystemId = 1;
    bool quitRequested = false;
    bool stepping = false;
    bool presented = true;
};

}  // namespace sw
