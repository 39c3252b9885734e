// Lays out its active children in rows of CellsPerRow, from the upper-left corner: each
// child gets the cell size and its place; cells are separated by Spacing. With FitHeight the
// grid's own height grows with its rows, with FitWidth its width with its columns (the
// content of a scroll view that scrolls down or sideways).
#pragma once

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/Component.h"

namespace sw {

struct Padding {
    float Left = 0, Right = 0, Top = 0, Bottom = 0;
};

class GridLayout : public Component {
public:
    glm::vec2 CellSize{100, 100};
    glm::vec2 Spacing{0, 0};
    int CellsPerRow = 1;  // at least 1
    sw::Padding Padding;
    bool FitHeight = false;
    bool FitWidth = false;

    // Settings: "cellSize", "spacing", "cellsPerRow", "padding" ([left, right, top, bottom]),
    // "fitHeight", "fitWidth".
    void Configure(const nlohmann::json& settings);

    // Places the children now. The UI tree runs it before every read and before painting,
    // so the logic only adds, shows or hides children.
    void Apply();

    // Upper-left corner of cell `index`, measured from the grid's upper-left corner, y down.
    glm::vec2 CellOffset(int index) const;
    float HeightFor(int count) const;
    float WidthFor(int count) const;
};

}  // namespace sw
