#include "tests/bag/BagFixture.h"

#include "hud/UIBag.h"
#include "hud/UIBagItem.h"
#include "hud/UIBagPanel.h"
#include "hud/UIMall.h"
#include "net/Client.h"
#include "platform/ui/UiTree.h"
#include "player/RoleInfoData.h"

namespace sw::test {

void BagFixture::SetUp() {
    IslandFixture::SetUp();
    EnterIsland();
}

RoleInfoData& BagFixture::Player() { return *Client::Instance()->PlayerData(); }

void BagFixture::SetBag(const std::vector<std::pair<int, int>>& entries) {
    RoleInfoData& player = Player();
    // The entries are copied out first because AddBagItem changes the bag, which must not happen
    // while BagDict is being walked.
    std::vector<std::pair<int, int>> old;
    for (const auto& [type, item] : player.BagDict()) old.emplace_back(type, item.count());
    for (const auto& [type, count] : old) player.AddBagItem(type, -count);
    for (const auto& [type, count] : entries) player.AddBagItem(type, count);
}

UIBagPanel& BagFixture::OpenBag() {
    UIBagPanel& panel = UIBagPanel::Show(GetWorld());
    panel.onSelectProp = [this](const pbcomm::PropItem* entry) {
        held = entry ? entry->type() : 0;
        ++holdCalls;
    };
    // The panel came with the HUD and filled its grid as the room started; the bag set since
    // then was never announced, so the grid is filled again from it.
    if (UIBag* grid = panel.uiBag.Get()) grid->Refresh();
    if (!panel.IsUp()) panel.OnClickMoveUp();
    Step(70);  // rises over 1 s
    return panel;
}

UIMall& BagFixture::OpenMall() {
    UIMall& mall = UIMall::Show(GetWorld());
    Step(2);
    return mall;
}

std::vector<int> BagFixture::Bar() {
    std::vector<int> types;
    UIBagPanel* panel = UIBagPanel::Find(GetWorld());
    if (panel == nullptr) return types;
    for (const auto& slot : panel->shortCutItems)
        if (slot && slot->GetGameObject().ActiveSelf()) types.push_back(slot->Type());
    return types;
}

int BagFixture::Shown(std::string_view text) {
    int count = 0;
    for (const UiElement& element : UiTree::Elements(GetWorld()))
        if (element.Visible && element.TextPart && element.Label == text) ++count;
    return count;
}

}  // namespace sw::test
