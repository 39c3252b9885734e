// A uniform grid over the island's ground plane for area-of-interest queries: entities are
// filed in square cells, and a query looks only at the cells that overlap its circle, so its
// cost grows with the entities nearby, not with the room.
//
// Every filed entity also holds a slot: a small number, dense over the entities filed now,
// that stays the entity's while it is filed and is given to another after its removal. Per
// entity state of the room's area pass (who knows whom, KnownSet) is indexed by slot.
#pragma once

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace sw {

class AoiGrid {
public:
    static constexpr std::uint32_t NoSlot = std::numeric_limits<std::uint32_t>::max();

    // Covers [0, extent] on both axes with cells of `cellSize` (at least 1); positions outside
    // are filed in the nearest border cell.
    AoiGrid(float extent, float cellSize);

    // Files `id` at (x, y), or moves it there when it is already filed; returns its slot.
    std::uint32_t Place(std::int32_t id, float x, float y);
    // Takes `id` out; its slot goes to the next entity filed. Whoever keeps state by slot
    // must have dropped this entity's first.
    void Remove(std::int32_t id);
    bool Contains(std::int32_t id) const { return entries.contains(id); }
    // The slot of a filed id, or NoSlot.
    std::uint32_t SlotOf(std::int32_t id) const;
    // The id filed in `slot`, or 0 for a free or unknown slot.
    std::int32_t IdAt(std::uint32_t slot) const { return slot < slotIds.size() ? slotIds[slot] : 0; }

    // Calls `visit(id)` for every filed id within `radius` of (x, y) (the border included), in
    // no particular order.
    template <typename Visit>
    void ForEachWithin(float x, float y, float radius, Visit&& visit) const {
        ForEachItemWithin(x, y, radius, [&](const Item& item) { visit(item.Id); });
    }
    // The same, calling `visit(id, slot)`.
    template <typename Visit>
    void ForEachSlotWithin(float x, float y, float radius, Visit&& visit) const {
        ForEachItemWithin(x, y, radius, [&](const Item& item) { visit(item.Id, item.Slot); });
    }

private:
    // A cell keeps its entities' positions beside their ids, so a query reads each cell in one
    // sweep (a crowd puts hundreds in one cell) instead of looking every id up.
    struct Item {
        std::int32_t Id = 0;
        std::uint32_t Slot = 0;
        float X = 0;
        float Y = 0;
    };
    struct Entry {
        std::size_t Cell = 0;
        std::size_t Index = 0;  // in the cell
        std::uint32_t Slot = 0;
    };

    template <typename Visit>
    void ForEachItemWithin(float x, float y, float radius, Visit&& visit) const {
        const int minX = CellCoord(x - radius);
        const int maxX = CellCoord(x + radius);
        const int minY = CellCoord(y - radius);
        const int maxY = CellCoord(y + radius);
        const float radiusSquared = radius * radius;
        for (int cy = minY; cy <= maxY; ++cy) {
            for (int cx = minX; cx <= maxX; ++cx) {
                const auto& cell = cells[static_cast<std::size_t>(cy) * static_cast<std::size_t>(cellsPerSide) +
                                         static_cast<std::size_t>(cx)];
                for (const Item& item : cell) {
                    const float dx = item.X - x;
                    const float dy = item.Y - y;
                    if (dx * dx + dy * dy <= radiusSquared) {
                        visit(item);
                    }
                }
            }
        }
    }

    int CellCoord(float value) const;
    std::size_t CellOf(float x, float y) const;
    // Takes the item at `entry` out of its cell (the cell's last item fills the hole).
    void Unfile(const Entry& entry);

    float cellSize;
    int cellsPerSide;
    std::vector<std::vector<Item>> cells;
    std::unordered_map<std::int32_t, Entry> entries;
    std::vector<std::int32_t> slotIds;       // by slot; 0 for a free slot
    std::vector<std::uint32_t> freeSlots;    // given out again, the last freed first
};

}  // namespace sw
