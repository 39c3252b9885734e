// The bag grid: one cell per prop kind in the local player's bag, in the bag's order. A tap
// selects the cell (the previous one is unselected) and hands it to the callback. Used by the
// bag panel (with its shortcut logic) and by the market (without a callback).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <functional>
#include <vector>

namespace sw {

class GameObject;
class GridLayout;
class UIBagItem;

class UIBag : public Component {
public:
    using ClickCallback = std::function<void(UIBagItem&)>;
    // Makes one empty cell under the content (the cell template of the layout).
    using CellMaker = std::function<UIBagItem&(GameObject& content)>;

    // Stores the callback (may be empty), clears the selection, sizes the grid and fills it.
    void Init(ClickCallback callback);
    // Rebuilds the cells from the bag; afterwards no cell is selected.
    void Refresh();
    // Sizes the cells to the grid view's width (square cells, 0.8 of the width across a row);
    // Init does it, and the layout again when the screen changes.
    void FitCells();
    UIBagItem* CurItem() const { return curSelectedItem.Get(); }
    // The cells shown, in order.
    std::vector<UIBagItem*> Cells() const;
    // Taps a cell as the pointer would.
    void OnClickItem(UIBagItem& item);

    Handle<GridLayout> content;
    CellMaker itemPrefab;
    int cellXCount = 5;

private:
    ClickCallback onClickItemCB;
    Handle<UIBagItem> curSelectedItem;
};

}  // namespace sw
