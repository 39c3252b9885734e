#include "hud/HudInput.h"

#include "hud/DirectionButton.h"
#include "hud/GameMainUI.h"
#include "platform/core/GameObject.h"
#include "platform/input/Gamepad.h"
#include "platform/input/Keyboard.h"
#include "platform/ui/Button.h"
#include "screens/EscapeCloses.h"
#include "screens/MsgBoxManager.h"

#include <array>
#include <glm/geometric.hpp>
#include <string>

namespace sw {

namespace {

struct MoveKey {
    const char* Name;
    glm::vec2 Direction;
};
constexpr std::array<MoveKey, 8> MoveKeys = {{
    {"W", {0, 1}}, {"Up", {0, 1}}, {"S", {0, -1}}, {"Down", {0, -1}},
    {"A", {-1, 0}}, {"Left", {-1, 0}}, {"D", {1, 0}}, {"Right", {1, 0}},
}};

void Press(const Handle<Button>& button) {
    if (Button* b = button.Get()) b->Press();  // refused while disabled (cooldown) or hidden
}

}  // namespace

void HudInput::Start() {
    hud = Handle<GameMainUI>(GetComponent<GameMainUI>());
    if (GameMainUI* h = hud.Get())
        if (DirectionButton* stick = h->drtButton.Get()) stick->BeforeStep = [this] { PollDirections(); };
}

bool HudInput::BoxShown() const {
    const MsgBoxManager* boxes = MsgBoxManager::Instance();
    return boxes && boxes->CurrentMsgBox();
}

glm::vec2 HudInput::KeyDirection(bool& any) const {
    const Keyboard& keys = Keyboard::Of(GetEngine());
    glm::vec2 direction{0, 0};
    any = false;
    // A direction counts once however many of its keys are held (W and Up together).
    bool up = false, down = false, left = false, right = false;
    for (const MoveKey& key : MoveKeys) {
        if (!keys.GetKey(key.Name)) continue;
        any = true;
        up |= key.Direction.y > 0;
        down |= key.Direction.y < 0;
        left |= key.Direction.x < 0;
        right |= key.Direction.x > 0;
    }
    direction.x = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
    direction.y = (up ? 1.0f : 0.0f) - (down ? 1.0f : 0.0f);
    return direction;
}

glm::vec2 HudInput::StickDirection() const {
    const Gamepad& pad = Gamepad::Of(GetEngine());
    const glm::vec2 stick{pad.GetAxis("leftx"), pad.GetAxis("lefty")};
    return glm::length(stick) < StickDeadZone ? glm::vec2{0, 0} : stick;
}

void HudInput::PollDirections() {
    GameMainUI* h = hud.Get();
    DirectionButton* stick = h ? h->drtButton.Get() : nullptr;
    if (!stick) return;
    bool keysHeld = false;
    const glm::vec2 keys = KeyDirection(keysHeld);
    if (keysHeld && !BoxShown()) {
        stick->HoldDirection(EInputSource::Keys, keys);
    } else {
        stick->ReleaseSource(EInputSource::Keys);
    }
    const glm::vec2 pad = StickDirection();
    if (pad != glm::vec2{0, 0} && !BoxShown()) {
        stick->HoldDirection(EInputSource::Pad, pad);
    } else {
        stick->ReleaseSource(EInputSource::Pad);
    }
}

void HudInput::Update() {
    GameMainUI* h = hud.Get();
    if (!h) return;
    const Keyboard& keys = Keyboard::Of(GetEngine());
    const Gamepad& pad = Gamepad::Of(GetEngine());
    // While a box is up nothing reaches the HUD; the box manager answers Escape itself.
    if (BoxShown()) return;
    if (keys.GetKeyDown("Space") || pad.GetButtonDown("a")) Press(h->atkBtn);
    if (keys.GetKeyDown("E") || pad.GetButtonDown("b")) Press(h->opBtn);
    if (keys.GetKeyDown("B")) Press(h->bagBtn);
    if (keys.GetKeyDown("M")) Press(h->mallBtn);
    // Escape closes the topmost closable panel first (EscapeCloses); only then the exit box.
    if ((keys.GetKeyDown("Escape") && !EscapeCloses::Handled(GetEngine())) || pad.GetButtonDown("start"))
        Press(h->exitBtn);
    if (keys.GetKeyDown("F3")) h->ToggleNetGraph();
    for (int slot = 1; slot <= 9; ++slot)
        if (keys.GetKeyDown(std::to_string(slot)) && h->SelectShortcut) h->SelectShortcut(slot);
    if (h->CycleShortcut) {
        if (pad.GetButtonDown("leftshoulder")) h->CycleShortcut(-1);
        if (pad.GetButtonDown("rightshoulder")) h->CycleShortcut(1);
    }
}

}  // namespace sw
