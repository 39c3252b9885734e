// Grid placement of a layout's active children, row by row from the upper-left corner.
#include "platform/ui/GridLayout.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiJson.h"

namespace sw {

void GridLayout::Configure(const nlohmann::json& settings) {
    UiJson::Read(settings, "cellSize", CellSize);
    UiJson::Read(settings, "spacing", Spacing);
    UiJson::Read(settings, "cellsPerRow", CellsPerRow);
    UiJson::Read(settings, "fitHeight", FitHeight);
    UiJson::Read(settings, "fitWidth", FitWidth);
    auto it = settings.find("padding");
    if (it == settings.end()) return;
    if (!it->is_array() || it->size() != 4 ||
        !std::all_of(it->begin(), it->end(), [](const nlohmann::json& v) { return v.is_number(); })) {
        Log::Error("UI template: setting 'padding' has the wrong shape");
        return;
    }
    Padding = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
}

glm::vec2 GridLayout::CellOffset(int index) const {
    int perRow = std::max(1, CellsPerRow);
    int column = index % perRow, row = index / perRow;
    return {Padding.Left + static_cast<float>(column) * (CellSize.x + Spacing.x),
            Padding.Top + static_cast<float>(row) * (CellSize.y + Spacing.y)};
}

float GridLayout::HeightFor(int count) const {
    int perRow = std::max(1, CellsPerRow);
    int rows = (std::max(0, count) + perRow - 1) / perRow;
    if (rows == 0) return Padding.Top + Padding.Bottom;
    return Padding.Top + Padding.Bottom + static_cast<float>(rows) * CellSize.y +
           static_cast<float>(rows - 1) * Spacing.y;
}

float GridLayout::WidthFor(int count) const {
    int columns = std::min(std::max(0, count), std::max(1, CellsPerRow));
    if (columns == 0) return Padding.Left + Padding.Right;
    return Padding.Left + Padding.Right + static_cast<float>(columns) * CellSize.x +
           static_cast<float>(columns - 1) * Spacing.x;
}

void GridLayout::Apply() {
    int index = 0;
    for (GameObject* child : GetGameObject().GetChildren()) {
        if (!child->IsAlive() || !child->ActiveSelf()) continue;
        auto* rect = child->GetComponent<RectTransform>();
        if (!rect) continue;
        // Each cell is anchored at the grid's upper-left corner; its pivot stays its own.
        glm::vec2 offset = CellOffset(index++);
        rect->Layout.AnchorMin = rect->Layout.AnchorMax = {0, 1};
        rect->Layout.SizeDelta = CellSize;
        rect->Layout.AnchoredPosition = {offset.x + CellSize.x * rect->Layout.Pivot.x,
                                         -(offset.y + CellSize.y * (1 - rect->Layout.Pivot.y))};
    }
    // Grow or shrink downward, keeping the upper edge; only for a grid whose anchors do not
    // stretch vertically (the content of a scrolling list).
    auto* own = GetComponent<RectTransform>();
    if (FitHeight && own && own->Layout.AnchorMin.y == own->Layout.AnchorMax.y) {
        float top = own->OffsetMax().y;
        float height = HeightFor(index);
        own->Layout.SizeDelta.y = height;
        own->Layout.AnchoredPosition.y = top - height * (1 - own->Layout.Pivot.y);
    }
    // Grow or shrink rightward, keeping the left edge (a strip that scrolls sideways).
    if (FitWidth && own && own->Layout.AnchorMin.x == own->Layout.AnchorMax.x) {
        float left = own->OffsetMin().x;
        float width = WidthFor(index);
        own->Layout.SizeDelta.x = width;
        own->Layout.AnchoredPosition.x = left + width * own->Layout.Pivot.x;
    }
}

}  // namespace sw
