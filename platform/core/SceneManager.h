// Named scenes. A scene is a builder: code that creates the scene's objects (usually one
// controller object whose components create the rest). Switching destroys every object of the
// current scene except those kept with DontDestroyOnLoad, then runs the new scene's builder;
// it happens at the end of the frame in which it was asked for.
#pragma once

#include "platform/core/AsyncOperation.h"
#include "platform/core/Scene.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

class Engine;

using SceneBuilder = std::function<void(Engine& engine)>;

class SceneManager {
public:
    explicit SceneManager(Engine& engine);

    // Registering a name again replaces its builder.
    void RegisterScene(std::string name, SceneBuilder builder);
    // `alias` loads the scene `target`; the active scene then reports the target's name.
    void RegisterAlias(std::string alias, std::string target);
    bool HasScene(std::string_view name) const;

    // Switches at the end of this frame. An unknown name is refused with an error line.
    // The last request of a frame wins.
    void LoadScene(std::string_view name);
    // Starts a background load; none (and an error line) for an unknown name. Its progress
    // climbs to 0.9 over the background load time (by default it is there at the end of this
    // frame); the switch follows at the end of the first frame, from then on, in which
    // activation is allowed.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    // Seconds of frame clock a background load takes to reach 0.9 (default 0). Scenes are
    // built by code, so there is nothing to read; tests and demos use this to see a loading bar
    // follow a load that is not ready at once.
    void SetBackgroundLoadTime(double seconds) { backgroundLoadTime = seconds > 0.0 ? seconds : 0.0; }

    Scene GetActiveScene() const;
    // A direct switch is waiting for the end of the frame.
    bool IsSwitchPending() const;
    // The background loads not yet done.
    std::size_t LoadingCount() const { return loading.size(); }
    const std::vector<std::shared_ptr<AsyncOperation>>& Loading() const { return loading; }

    // Engine use: the frame's end.
    void EndOfFrame();

private:
    std::optional<std::string> Resolve(std::string_view name) const;
    void Switch(const std::string& name);

    Engine& engine;
    std::map<std::string, SceneBuilder, std::less<>> builders;
    std::map<std::string, std::string, std::less<>> aliases;
    std::optional<std::string> pending;
    std::vector<std::shared_ptr<AsyncOperation>> loading;
    int nextHandle = 1;
    double backgroundLoadTime = 0.0;
};

}  // namespace sw
