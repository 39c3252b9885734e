/*
 * Keeps scene builders by name and turns load requests into switches that happen only in
 * EndOfFrame. A direct request waits in a single pending slot, a background one in a list whose
 * progress is updated from the frame clock. Both end in Switch, which clears the old scene's
 * objects, activates a new scene handle and runs the builder.
 */
#include "platform/core/SceneManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

#include <exception>

namespace sw {

SceneManager::SceneManager(Engine& owner) : engine(owner) {}

void SceneManager::RegisterScene(std::string name, SceneBuilder builder) {
    aliases.erase(name);
    builders[std::move(name)] = std::move(builder);
}

void SceneManager::RegisterAlias(std::string alias, std::string target) { aliases[std::move(alias)] = std::move(target); }

bool SceneManager::HasScene(std::string_view name) const { return Resolve(name).has_value(); }

// Follows one alias step only: an alias whose target is itself just an alias resolves to none.
std::optional<std::string> SceneManager::Resolve(std::string_view name) const {
    if (builders.find(name) != builders.end()) return std::string(name);
    if (auto it = aliases.find(name); it != aliases.end() && builders.find(it->second) != builders.end())
        return it->second;
    return std::nullopt;
}

void SceneManager::LoadScene(std::string_view name) {
    auto resolved = Resolve(name);
    if (!resolved) {
        Log::Error("LoadScene: no scene named '" + std::string(name) + "'");
        return;
    }
    // Overwrites an earlier request; a refused name returns above and leaves that request
    // standing.
    pending = *resolved;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto resolved = Resolve(name);
    if (!resolved) {
        Log::Error("LoadSceneAsync: no scene named '" + std::string(name) + "'");
        return nullptr;
    }
    auto operation = std::make_shared<AsyncOperation>(*resolved);
    operation->started = engine.GetTime().TimeSinceStart();
    loading.push_back(operation);
    return operation;
}

Scene SceneManager::GetActiveScene() const { return engine.GetWorld().GetActiveScene(); }

bool SceneManager::IsSwitchPending() const { return pending.has_value(); }

void SceneManager::EndOfFrame() {
    const double now = engine.GetTime().TimeSinceStart();
    for (auto& operation : loading) {
        const double elapsed = now - operation->started;
        // With a load time of 2 seconds, 1 second elapsed gives 0.45. The finished value is
        // exactly 0.9f, which the activation test below compares against.
        operation->progress = backgroundLoadTime <= 0.0 || elapsed + Time::Epsilon >= backgroundLoadTime
                                  ? 0.9f
                                  : static_cast<float>(0.9 * elapsed / backgroundLoadTime);
    }
    if (pending) {
        // Copied and cleared before the switch, so a LoadScene call made by the builder survives
        // as the next frame's request.
        const std::string name = *pending;
        pending.reset();
        Switch(name);
        return;
    }
    for (std::size_t i = 0; i < loading.size(); ++i) {
        if (!loading[i]->AllowSceneActivation || loading[i]->progress < 0.9f) continue;
        // Keeps the operation alive past the erase. It leaves the list before Switch because the
        // builder may start loads that add to it.
        auto operation = loading[i];
        loading.erase(loading.begin() + static_cast<std::ptrdiff_t>(i));
        operation->progress = 1.0f;
        operation->done = true;
        Switch(operation->SceneName());
        return;  // one switch per frame
    }
}

void SceneManager::Switch(const std::string& name) {
    auto builder = builders.find(name);
    if (builder == builders.end()) return;
    World& world = engine.GetWorld();
    world.DestroySceneObjects();
    // Set before the builder runs, so the builder already sees the new scene as active. Handles
    // count from 1, as zero means no scene.
    world.SetActiveScene(Scene{name, nextHandle++});
    try {
        builder->second(engine);
    } catch (const std::exception& e) {
        Log::Error("Scene '" + name + "': " + e.what());
    }
}

}  // namespace sw
