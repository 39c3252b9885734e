/*
 * Fills the mail list once, in Start, from the player data the hub holds. With no player or no
 * notices the template line itself shows NoMessage. Otherwise AddItem makes a line for each
 * notice, and the template is hidden after the copies are made.
 */
#include "frontend/UIMailPanel.h"

#include "frontend/LobbyLayout.h"
#include "frontend/UIMailItem.h"
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace sw {

void UIMailPanel::Start() {
    if (!viewContent || !itemPrefab) return;
    // Cells as wide as the content area, keeping their aspect.
    if (const auto* area = viewContent->GetComponent<RectTransform>()) {
        const float width = area->Size().x;
        const glm::vec2 cell = viewContent->CellSize;
        // A 600 by 56 cell in an area 540 wide becomes 540 by 50.4. The checks prevent a division
        // by zero and keep the old cell when the area has no width.
        if (cell.x > 0 && width > 0) viewContent->CellSize = {width, width * cell.y / cell.x};
    }
    const Client* hub = Client::Instance();
    const RoleInfoData* player = hub ? hub->PlayerData() : nullptr;
    if (player == nullptr || player->TransactionMsgs.empty()) {
        itemPrefab->Value = std::string(NoMessage);
        return;
    }
    for (const gatemsg::GoldTransactionMsg& msg : player->TransactionMsgs) AddItem(msg.prop(), msg.earn());
    itemPrefab->GetGameObject().SetActive(false);
}

void UIMailPanel::AddItem(int prop, int earn) {
    if (!viewContent || !itemPrefab) return;
    UIMailItem& item = LobbyLayout::BuildMailItem(viewContent->GetGameObject(), *itemPrefab);
    item.Init(prop, earn);
}

void UIMailPanel::OnClickClose() { GetGameObject().SetActive(false); }

}  // namespace sw
