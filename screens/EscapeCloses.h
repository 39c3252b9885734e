// Escape closes the topmost panel that can be closed: a panel carrying this component (the
// settings, the market and its sell dialog, the lobby's mail and relive panels) registers while
// it is shown; the one shown last is on top and is the one Escape closes, once per key press.
// The HUD asks Handled() before Escape opens its exit box, so one press does one thing.
#pragma once

#include <functional>

#include "platform/core/Component.h"

namespace sw {

class Button;
class GameObject;

class EscapeCloses : public Component {
public:
    // What closing does (hides the panel by default).
    std::function<void()> Close;

    // On `panel`, Escape presses `closeButton` (as a tap would: its sound and its action).
    static EscapeCloses& Add(GameObject& panel, Button& closeButton);

    // True while a closable panel is shown, or when Escape closed one (or answered a box) in
    // this frame; only the latter with `thisFrameOnly`.
    static bool Handled(Engine& engine, bool thisFrameOnly = false);
    // Escape was used up in this frame (the message boxes answer it themselves).
    static void MarkHandled(Engine& engine);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
};

}  // namespace sw
