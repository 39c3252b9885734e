#include "hud/UIBag.h"

#include "hud/UIBagItem.h"
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/RectTransform.h"
#include "player/RoleInfoData.h"
#include "screens/UISound.h"

#include <string>

namespace sw {

void UIBag::Init(ClickCallback callback) {
    onClickItemCB = std::move(callback);
    curSelectedItem = nullptr;
    FitCells();
    Refresh();
}

void UIBag::FitCells() {
    if (const auto* view = GetComponent<RectTransform>(); view && content && cellXCount > 0) {
        const float width = view->Size().x;
        const float n = static_cast<float>(cellXCount);
        content->CellSize = {width * 0.8f / n, width * 0.8f / n};
        content->Spacing = {width * 0.1f / n - 1, width * 0.1f / n - 1};
        content->CellsPerRow = cellXCount;
    }
}

void UIBag::Refresh() {
    curSelectedItem = nullptr;
    if (!content) return;
    GameObject& root = content->GetGameObject();
    // Old cells leave the grid at once (so the new ones keep their names) and go at frame end.
    for (GameObject* cell : std::vector<GameObject*>(root.GetChildren())) {
        cell->SetActive(false);
        cell->SetParent(nullptr, false);
        GetWorld().Destroy(cell);
    }
    const Client* hub = Client::Instance();
    if (hub == nullptr) {
        Log::Error("client is nil");
        return;
    }
    RoleInfoData* player = hub->PlayerData();
    if (player == nullptr || !itemPrefab) return;
    for (const auto& [type, entry] : player->BagDict()) {
        UIBagItem& cell = itemPrefab(root);
        cell.Init(player->ShareBagItem(type));
        cell.GetGameObject().SetName("Prop" + std::to_string(type));
        Handle<UIBagItem> handle(cell);
        if (cell.button)
            cell.button->OnClick.AddListener([this, handle] {
                if (UIBagItem* tapped = handle.Get()) OnClickItem(*tapped);
            });
    }
}

std::vector<UIBagItem*> UIBag::Cells() const {
    std::vector<UIBagItem*> cells;
    if (!content) return cells;
    for (GameObject* child : content->GetGameObject().GetChildren())
        if (auto* cell = child->GetComponent<UIBagItem>(); cell && child->ActiveSelf()) cells.push_back(cell);
    return cells;
}

void UIBag::OnClickItem(UIBagItem& item) {
    UISound::Play(ESound::ClickTag);
    if (UIBagItem* previous = curSelectedItem.Get()) previous->UnSelected();
    item.Selected();
    curSelectedItem = Handle<UIBagItem>(item);
    if (onClickItemCB) onClickItemCB(item);
}

}  // namespace sw
