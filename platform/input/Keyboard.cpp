/*
 * Collects key reports between frames and presents them as edges that last one frame. The held set
 * follows each report at once; down and up change only when BeginFrame runs in the engine's Input
 * phase and takes over nextDown and nextUp. Taps pass through two further sets, which delay their
 * release by one frame.
 */
#include "platform/input/Keyboard.h"

#include "platform/core/GameObject.h"

namespace sw {

// Looks for the registered facility first, then for a component already in the world, and creates
// one only when both fail; the result is registered so later calls stop at the first step.
Keyboard& Keyboard::Of(Engine& engine) {
    if (auto* known = engine.Facility<Keyboard>()) return *known;
    World& world = engine.GetWorld();
    if (auto* existing = world.FindObjectOfType<Keyboard>(true)) return engine.SetFacility(*existing);
    GameObject& holder = world.CreateGameObject("[Keyboard]");
    world.DontDestroyOnLoad(&holder);
    return engine.SetFacility(holder.AddComponent<Keyboard>());
}

void Keyboard::Awake() {
    system = GetEngine().AddSystem(EFramePhase::Input, "Keyboard", [this] { BeginFrame(); });
}

void Keyboard::OnDestroy() { GetEngine().RemoveSystem(system); }

void Keyboard::BeginFrame() {
    down = std::move(nextDown);
    up = std::move(nextUp);
    nextDown.clear();
    nextUp.clear();
    // A tap is held for the frame it went down in and released as the following one begins.
    for (const auto& key : tapsEnding) {
        held.erase(key);
        up.insert(key);
    }
    // Moved only after the loop above, so a tap that starts in this frame waits for the next
    // BeginFrame.
    tapsEnding = std::move(tapsStarting);
    tapsStarting.clear();
}

void Keyboard::Press(std::string_view key) {
    std::string name(key);
    if (held.count(name)) return;  // key repeat
    held.insert(name);
    nextDown.insert(std::move(name));
}

void Keyboard::Release(std::string_view key) {
    std::string name(key);
    // A release of a key that is not held is ignored, so it makes no up edge.
    if (!held.erase(name)) return;
    nextUp.insert(std::move(name));
}

// Skips the held check of Press: tapping a key already held reports a new down edge and releases
// it a frame later.
void Keyboard::Tap(std::string_view key) {
    std::string name(key);
    held.insert(name);
    nextDown.insert(name);
    tapsStarting.insert(std::move(name));
}

bool Keyboard::GetKey(std::string_view key) const { return held.find(key) != held.end(); }
bool Keyboard::GetKeyDown(std::string_view key) const { return down.find(key) != down.end(); }
bool Keyboard::GetKeyUp(std::string_view key) const { return up.find(key) != up.end(); }

}  // namespace sw
