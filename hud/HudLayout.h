// Builds the HUD's object tree on the island's screen layer and wires it into a GameMainUI.
// Everything is placed by anchors to the screen's corners and edges, so one layout serves a
// landscape 1280x720 screen and a phone-shaped 720x1280 one; the movement and action controls
// sit under "Controls" and are mirrored as a group for the left-hand layout.
//
// Paths (under the layer): GameMainUI/Controls/Joystick (knob Knob), …/Controls/AttackBtn,
// …/Controls/OperateBtn, …/Controls/BagBtn (each button with its CD overlay), GameMainUI/ExitBtn,
// GameMainUI/MallBtn, GameMainUI/SettingsBtn, GameMainUI/PlayerDetail/{Gold,Gem,Health,Hunger,
// Thirst}, GameMainUI/PingTime, GameMainUI/Fps, GameMainUI/NetGraph, GameMainUI/SettingsPanel.
// The bag panel is built with it, on its own layer beside it (BagLayout).
#pragma once

#include <glm/vec2.hpp>

namespace sw {

class GameMainUI;
class GameObject;
class World;

class HudLayout {
public:
    // The lowest edge of the controls above the screen's bottom (the bag's bar lies below it).
    static constexpr float ControlsBottom = 110;

    static GameMainUI& Build(World& world, GameObject& layer);
    // Places the controls for a screen of `screen` pixels: on a screen too narrow to raise the bag
    // between the two columns they are lifted over the raised bag.
    static void FitControls(GameObject& hudRoot, glm::vec2 screen);
    // Flips every control under "Controls" to the other side of the screen (twice restores).
    static void MirrorControls(GameObject& hudRoot);
    // The net graph on the joystick's side, between the top corner and the joystick.
    static void PlaceNetGraph(GameObject& hudRoot, bool leftHanded);
    static constexpr float NetGraphScale = 0.7f;
};

}  // namespace sw
