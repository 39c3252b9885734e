// A uniform grid over the island's ground plane for area-of-interest queries: entities are
// filed in square cells, and a query looks only at the cells that overlap its circle, so its
// cost grows with the entities nearby, not with the room.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace sw {

class AoiGrid {
public:
    // Covers [0, extent] on both axes with cells of `cellSize` (at least 1); positions outside
    // are filed in the nearest border cell.
    AoiGrid(float extent, float cellSize);

    // Files `id` at (x, y), or moves it there when it is already filed.
    void Place(std::int32_t id, float x, float y);
    void Remove(std::int32_t id);
    bool Contains(std::int32_t id) const { return entries.contains(id); }

    // Calls `visit` for every filed id within `radius` of (x, y) (the border included), in no
    // particular order.
    void ForEachWithin(float x, float y, float radius, const std::function<void(std::int32_t)>& visit) const;

private:
    // A cell keeps its entities' positions beside their ids, so a query reads each cell in one
    // sweep (a crowd puts hundreds in one cell) instead of looking every id up.
    struct Item {
        std::int32_t Id = 0;
        float X = 0;
        float Y = 0;
    };
    struct Entry {
        std::size_t Cell = 0;
        std::size_t Slot = 0;  // index in the cell
    };

    int CellCoord(float value) const;
    std::size_t CellOf(float x, float y) const;
    // Takes the item at `entry` out of its cell (the cell's last item fills the hole).
    void Unfile(const Entry& entry);

    float cellSize;
    int cellsPerSide;
    std::vector<std::vector<Item>> cells;
    std::unordered_map<std::int32_t, Entry> entries;
};

}  // namespace sw
