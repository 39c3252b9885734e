// The bag panel and the market in a live room: the island is entered against the loopback
// peer, the player's bag is set, and the panels are opened the way the HUD opens them.
#pragma once

#include "app/IslandScene.h"
#include "hud/HudPaths.h"
#include "tests/island/IslandFixture.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sw {
class RoleInfoData;
class UIBagPanel;
class UIMall;
}  // namespace sw

namespace sw::test {

class BagFixture : public IslandFixture {
protected:
    // The driver's paths of the bag panel and the market: the scene's name, then the HUD's path.
    static std::string InIsland(std::string_view path) { return std::string(IslandScene::Name) + "/" + std::string(path); }
    static inline const std::string Panel = InIsland(HudPaths::BagPanel);
    static inline const std::string Grid = InIsland(HudPaths::BagGrid);
    static inline const std::string Make = InIsland(HudPaths::MakePage);
    static inline const std::string Mall = InIsland(HudPaths::Mall);

    void SetUp() override;

    RoleInfoData& Player();
    // Replaces the bag with these (type, count) entries, in order.
    void SetBag(const std::vector<std::pair<int, int>>& entries);
    // The HUD's bag panel, its grid filled from the bag as it is now, risen.
    UIBagPanel& OpenBag();
    UIMall& OpenMall();
    static std::string Slot(int k) { return InIsland(HudPaths::Slot(k)); }
    static std::string Cell(int prop) { return InIsland(HudPaths::BagCell(prop)); }
    // The types on the shown shortcut slots, slot 0 first.
    std::vector<int> Bar();
    // How many visible texts read exactly `text` (red notices stay up for a while).
    int Shown(std::string_view text);

    // What the role was last told to hold: -1 before any call, 0 for nothing.
    int held = -1;
    int holdCalls = 0;
};

}  // namespace sw::test
