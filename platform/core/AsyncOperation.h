// A scene loading in the background. Progress stops at 0.9 while AllowSceneActivation is false;
// once it is allowed, the scene switches at the end of that frame and the operation is done.
#pragma once

#include <string>

namespace sw {

class AsyncOperation {
public:
    explicit AsyncOperation(std::string sceneName) : sceneName(std::move(sceneName)) {}

    // When false, loading stops at 0.9 and the scene does not switch. Default true.
    bool AllowSceneActivation = true;

    float Progress() const { return progress; }
    bool IsDone() const { return done; }
    const std::string& SceneName() const { return sceneName; }

private:
    friend class SceneManager;

    std::string sceneName;
    float progress = 0.0f;
    double started = 0.0;  // frame clock when the load began
    bool done = false;
};

}  // namespace sw
