// The HUD's hints for a player learning the island, built beside the controls they speak of:
// the operate button's hint (what the role stands at and the tool it needs), the warnings on
// the player detail's bars, and the new player's guide line at the top of the screen.
#pragma once

namespace sw {

class GameMainUI;
class GameObject;
class World;

class HudHints {
public:
    // `root` is the HUD's root; the operate button and the player detail are the HUD's own.
    static void Build(World& world, GameObject& root, GameMainUI& hud);
};

}  // namespace sw
