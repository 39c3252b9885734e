#include "hud/UIMallListPanel.h"

#include "hud/UIMallItem.h"
#include "net/HubLink.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/RoleInfoData.h"
#include "screens/Skin.h"

namespace sw {

void UIMallListPanel::Start() {
    if (started) return;
    started = true;
    for (int i = 0; i < defaultCount; ++i) SpawnItem();
    if (!itemRoot) return;
}

void UIMallListPanel::SpawnItem() {
    if (!itemRoot || !itemPrefab) return;
    UIMallItem& row = itemPrefab(itemRoot->GetGameObject());
    row.GetGameObject().SetActive(false);
    listData.emplace_back(row);
}

void UIMallListPanel::Refresh(const protocol::MallDataResp& resp, protocol::EMallType type) {
    Start();  // a reply may come before the list's first frame
    ClearSoldMarks();
    const auto count = static_cast<std::size_t>(resp.datas_size());
    // The player's own goods in the players' market are not offered to the player.
    const RoleInfoData* player = HubLink::Player();
    const std::string self = player ? player->PlayerName() : std::string();
    while (listData.size() < count && itemRoot && itemPrefab) SpawnItem();
    for (std::size_t i = 0; i < listData.size(); ++i) {
        UIMallItem* row = listData[i].Get();
        if (row == nullptr) continue;
        if (i >= count) {
            row->GetGameObject().SetActive(false);
            continue;
        }
        const protocol::MallDataRespItem& entry = resp.datas(static_cast<int>(i));
        pbcomm::MallDataItem item;
        if (!item.ParseFromString(entry.data())) {
            Log::Error("mall: goods " + std::to_string(entry.id()) + " do not parse");
            row->Remove();
            continue;
        }
        row->GetGameObject().SetActive(true);
        if (!row->Init(entry.id(), item)) continue;
        const bool own = type == protocol::Player && !self.empty() && row->Seller() == self;
        row->SetBuyBtnActive(type != protocol::MySale && !own);
    }
}

void UIMallListPanel::OnBuyDone(int mallID) {
    if (mallID <= 0) return;
    for (const Handle<UIMallItem>& handle : listData) {
        UIMallItem* row = handle.Get();
        if (row && row->GetGameObject().ActiveSelf() && row->ID() == mallID) {
            // The row goes, and a mark of its size keeps its place, so the rows below stay
            // under the pointer until the next page.
            GameObject& object = row->GetGameObject();
            const std::size_t at = object.GetSiblingIndex();
            row->Remove();
            if (itemRoot) {
                GameObject& mark = object.GetWorld().CreateGameObject("Sold", &itemRoot->GetGameObject());
                mark.AddComponent<RectTransform>();
                Text& text = mark.AddComponent<Text>();
                text.Value = "已售出";
                text.FontSize = Skin::Body;
                text.Color = Skin::Palette::Caption;
                mark.SetSiblingIndex(at + 1);
                soldMarks.emplace_back(&mark);
            }
            return;
        }
    }
}

void UIMallListPanel::ClearSoldMarks() {
    for (const Handle<GameObject>& mark : soldMarks)
        if (GameObject* object = mark.Get()) {
            object->SetActive(false);
            object->GetWorld().Destroy(object);
        }
    soldMarks.clear();
}

std::vector<UIMallItem*> UIMallListPanel::ShownRows() const {
    std::vector<UIMallItem*> rows;
    for (const Handle<UIMallItem>& handle : listData)
        if (UIMallItem* row = handle.Get(); row && row->GetGameObject().ActiveSelf()) rows.push_back(row);
    return rows;
}

}  // namespace sw
