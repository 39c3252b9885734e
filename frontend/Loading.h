// Controller of the loading scene: loads the next scene in the background with its activation
// held back and fills the bar, at most one full length per second and never ahead of the load
// until the load is ready, so the screen shows for at least one second.
#pragma once

#include "platform/core/Component.h"

#include <string>
#include <string_view>

namespace sw {

class Bar;

class Loading : public Component {
public:
    // What an engine keeps for its loading scene (in its services): the scene to load next.
    struct EngineState {
        std::string NextSceneName = "GameScene";
    };
    // The current engine's scene to load (Engine::CurrentServices); "GameScene" until first set.
    static std::string NextSceneName();
    static void SetNextSceneName(std::string scene);

    // Remembers the scene as `engine`'s next and switches it directly to the loading scene.
    static void LoadScene(Engine& engine, std::string nextScene);

    // One frame of the bar: the load's progress p (at most 0.9 while activation is held back)
    // lets the bar grow by the frame's duration when p >= 0.9, or when the bar is below p.
    static double AdvanceBar(double bar, float progress, double frameSeconds);

    // The bar's current length (0..1).
    double BarValue() const { return bar; }

    Handle<Bar> slider;

protected:
    void Start() override;

private:
    Routine LoadNext();
    void ShowBar();

    double bar = 0.0;
};

}  // namespace sw
