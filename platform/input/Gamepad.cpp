/*
 * Turns button and axis reports, which may come at any moment, into state that game code reads
 * frame by frame. Reports change the held set and the axes immediately, while down and up edges
 * collect in nextDown and nextUp until BeginFrame, run in the engine's Input phase, makes them
 * current for one frame. All pads share this one state.
 */
#include "platform/input/Gamepad.h"

#include "platform/core/GameObject.h"

#include <algorithm>
#include <cmath>

namespace sw {

Gamepad& Gamepad::Of(Engine& engine) {
    if (auto* known = engine.Facility<Gamepad>()) return *known;
    World& world = engine.GetWorld();
    if (auto* existing = world.FindObjectOfType<Gamepad>(true)) return engine.SetFacility(*existing);
    GameObject& holder = world.CreateGameObject("[Gamepad]");
    world.DontDestroyOnLoad(&holder);
    return engine.SetFacility(holder.AddComponent<Gamepad>());
}

void Gamepad::Awake() {
    system = GetEngine().AddSystem(EFramePhase::Input, "Gamepad", [this] { BeginFrame(); });
}

void Gamepad::OnDestroy() { GetEngine().RemoveSystem(system); }

void Gamepad::BeginFrame() {
    // The old edges are replaced whole, so an edge lasts exactly one frame. The explicit clear is
    // needed because a moved-from set has no guaranteed content.
    down = std::move(nextDown);
    up = std::move(nextUp);
    nextDown.clear();
    nextUp.clear();
    // Must come after up was replaced, or these releases would be lost, and before tapsStarting
    // moves over, or a tap would end in the frame it began. Tapped before frame 1, a button is
    // down in frame 1 and up in frame 2.
    for (const auto& button : tapsEnding) {
        held.erase(button);
        up.insert(button);
    }
    tapsEnding = std::move(tapsStarting);
    tapsStarting.clear();
}

void Gamepad::SetAxis(std::string_view axis, float value) {
    // Clamp would let a NaN through. Infinities also become 0 here, not 1 or -1.
    if (!std::isfinite(value)) value = 0.0f;
    axes[std::string(axis)] = std::clamp(value, -1.0f, 1.0f);
}

void Gamepad::Press(std::string_view button) {
    std::string name(button);
    // A repeated press of a held button makes no new down edge. Press and Release between two
    // frames report both edges in the next one, with the button no longer held.
    if (held.count(name)) return;
    held.insert(name);
    nextDown.insert(std::move(name));
}

void Gamepad::Release(std::string_view button) {
    std::string name(button);
    if (!held.erase(name)) return;
    nextUp.insert(std::move(name));
}

// Unlike Press, this reports a down edge even for a button already held, and its end lets that
// button go.
void Gamepad::Tap(std::string_view button) {
    std::string name(button);
    held.insert(name);
    nextDown.insert(name);
    tapsStarting.insert(std::move(name));
}

void Gamepad::Connected() { ++connected; }

// With two pads, pulling one leaves the count at 1 and the shared state untouched. The count stays
// at zero or above even when reports do not pair up.
void Gamepad::Disconnected() {
    connected = std::max(0, connected - 1);
    if (connected > 0) return;
    axes.clear();
    // Held buttons get a normal up edge in the next frame. Pending taps are dropped below, since a
    // tap still starting would otherwise report a second release one frame later.
    for (const auto& button : held) nextUp.insert(button);
    held.clear();
    tapsStarting.clear();
    tapsEnding.clear();
}

float Gamepad::GetAxis(std::string_view axis) const {
    auto it = axes.find(axis);
    return it == axes.end() ? 0.0f : it->second;
}
bool Gamepad::GetButton(std::string_view button) const { return held.find(button) != held.end(); }
bool Gamepad::GetButtonDown(std::string_view button) const { return down.find(button) != down.end(); }
bool Gamepad::GetButtonUp(std::string_view button) const { return up.find(button) != up.end(); }

}  // namespace sw
