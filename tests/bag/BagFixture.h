// The bag panel and the market in a live room: the island is entered against the loopback
// peer, the player's bag is set, and the panels are opened the way the HUD opens them.
#pragma once

#include "tests/island/IslandFixture.h"

#include <string>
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
    static constexpr const char* Panel = "Island/BagCanvas/BagPanel";
    static constexpr const char* Grid = "Island/BagCanvas/BagPanel/BagPage/BagGrid/Content";
    static constexpr const char* Make = "Island/BagCanvas/BagPanel/MakePage";
    static constexpr const char* Mall = "Island/MallCanvas/Mall";

    void SetUp() override;

    RoleInfoData& Player();
    // Replaces the bag with these (type, count) entries, in order.
    void SetBag(const std::vector<std::pair<int, int>>& entries);
    // Opens the bag panel and lets it rise.
    UIBagPanel& OpenBag();
    UIMall& OpenMall();
    static std::string Slot(int k) { return std::string(Panel) + "/ShortCut/Slot" + std::to_string(k); }
    static std::string Cell(int prop) { return std::string(Grid) + "/Prop" + std::to_string(prop); }
    // The types on the shown shortcut slots, slot 0 first.
    std::vector<int> Bar();
    // How many visible texts read exactly `text` (red notices stay up for a while).
    int Shown(std::string_view text);

    // What the role was last told to hold: -1 before any call, 0 for nothing.
    int held = -1;
    int holdCalls = 0;
};

}  // namespace sw::test
