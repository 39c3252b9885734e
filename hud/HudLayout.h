// Builds the HUD's object tree on the island's screen layer and wires it into a GameMainUI.
// Everything is placed by anchors to the screen's corners and edges, so one layout serves a
// landscape 1280x720 screen and a phone-shaped 720x1280 one; the movement and action controls
// sit under "Controls" and are mirrored as a group for the left-hand layout.
//
// Paths (under the layer): GameMainUI/Controls/Joystick (knob Knob), …/Controls/AttackBtn,
// …/Controls/OperateBtn, …/Controls/BagBtn (each button with its CD overlay), GameMainUI/ExitBtn,
// GameMainUI/MallBtn, GameMainUI/SettingsBtn, GameMainUI/PlayerDetail/{Gold,Gem,Health,Hunger,
// Thirst}, GameMainUI/PingTime, GameMainUI/Fps, GameMainUI/NetGraph, GameMainUI/SettingsPanel.
#pragma once

namespace sw {

class GameMainUI;
class GameObject;
class World;

class HudLayout {
public:
    static GameMainUI& Build(World& world, GameObject& layer);
    // Flips every control under "Controls" to the other side of the screen (twice restores).
    static void MirrorControls(GameObject& hudRoot);
};

}  // namespace sw
