// Keys and the game pad on the HUD. Movement keys (WASD and the arrows) and the left stick
// (dead zone 0.25) steer through the joystick object, so they reach the same move and stop
// callbacks on the same physics steps; the action keys and pad buttons press the HUD's own
// buttons, so a cooldown that disables a button also holds back its key.
//
// Keys: Space attack, E operate, 1-9 shortcut slots, B bag, M market, Escape the exit box (or
// closes a box that a tap on its mask would close), F3 the net graph. Pad: a attack, b operate,
// the shoulders cycle the shortcut bar, start the exit box. While a message box is up, the HUD
// behind it takes no keys and the keys steer nothing.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <glm/vec2.hpp>

namespace sw {

class GameMainUI;

class HudInput : public Component {
public:
    static constexpr float StickDeadZone = 0.25f;

    // The held movement keys as one direction (not normalised; zero when none or opposite
    // keys cancel). `any` tells whether a movement key is held at all.
    glm::vec2 KeyDirection(bool& any) const;
    // The left stick, zero inside the dead zone.
    glm::vec2 StickDirection() const;

protected:
    void Start() override;
    void Update() override;

private:
    // Before each physics step: the keys' and the stick's directions to the joystick.
    void PollDirections();
    bool BoxShown() const;

    Handle<GameMainUI> hud;
};

}  // namespace sw
