// The market's list: a pool of rows that only grows; a page reply fills the first rows and
// hides the rest.
#pragma once

#include "Protocol.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <functional>
#include <vector>

namespace sw {

class GameObject;
class GridLayout;
class UIMallItem;

class UIMallListPanel : public Component {
public:
    void SpawnItem();
    void Refresh(const protocol::MallDataResp& resp, protocol::EMallType type);
    void OnBuyDone(int mallID);
    // The rows shown, in order.
    std::vector<UIMallItem*> ShownRows() const;
    std::size_t PoolSize() const { return listData.size(); }

    Handle<GridLayout> itemRoot;
    std::function<UIMallItem&(GameObject&)> itemPrefab;
    int defaultCount = 10;

protected:
    void Start() override;

private:
    void ClearSoldMarks();

    std::vector<Handle<UIMallItem>> listData;
    std::vector<Handle<GameObject>> soldMarks;  // where bought rows stood on this page
    bool started = false;
};

}  // namespace sw
