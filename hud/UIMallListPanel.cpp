#include "hud/UIMallListPanel.h"

#include "hud/UIMallItem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/RectTransform.h"

namespace sw {

void UIMallListPanel::Start() {
    if (started) return;
    started = true;
    for (int i = 0; i < defaultCount; ++i) SpawnItem();
    if (!itemRoot) return;
    if (const auto* area = itemRoot->GetComponent<RectTransform>()) {
        const float width = area->Size().x * 0.8f;
        const glm::vec2 cell = itemRoot->CellSize;
        // Cells keep the shape the layout gives them.
        if (width > 0 && cell.x > 0 && cell.y > 0) itemRoot->CellSize = {width, width / (cell.x / cell.y)};
    }
}

void UIMallListPanel::SpawnItem() {
    if (!itemRoot || !itemPrefab) return;
    UIMallItem& row = itemPrefab(itemRoot->GetGameObject());
    row.GetGameObject().SetActive(false);
    listData.emplace_back(row);
}

void UIMallListPanel::Refresh(const protocol::MallDataResp& resp, protocol::EMallType type) {
    Start();  // a reply may come before the list's first frame
    const auto count = static_cast<std::size_t>(resp.datas_size());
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
        row->SetBuyBtnActive(type != protocol::MySale);
    }
}

void UIMallListPanel::OnBuyDone(int mallID) {
    if (mallID <= 0) return;
    for (const Handle<UIMallItem>& handle : listData) {
        UIMallItem* row = handle.Get();
        if (row && row->GetGameObject().ActiveSelf() && row->ID() == mallID) {
            row->Remove();
            return;
        }
    }
}

std::vector<UIMallItem*> UIMallListPanel::ShownRows() const {
    std::vector<UIMallItem*> rows;
    for (const Handle<UIMallItem>& handle : listData)
        if (UIMallItem* row = handle.Get(); row && row->GetGameObject().ActiveSelf()) rows.push_back(row);
    return rows;
}

}  // namespace sw
