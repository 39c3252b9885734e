/*
 * Keeps each entity in two places that must agree: an item in a cell, which queries sweep, and an
 * entry by id, which says where that item lies. Place and Remove change both, and Unfile corrects
 * the index of the item it shifts. Slots are independent of cells, so a move leaves an entity's
 * slot unchanged.
 */
#include "server/room/AoiGrid.h"

#include <algorithm>
#include <cmath>

namespace sw {

// An extent of 100 with cells of 30 gives ceil(3.33) = 4 cells a side, 16 in all, stored row by
// row.
AoiGrid::AoiGrid(float extent, float size)
    : cellSize(std::max(1.0f, size)),
      cellsPerSide(std::max(1, static_cast<int>(std::ceil(std::max(extent, 1.0f) / std::max(1.0f, size))))),
      cells(static_cast<std::size_t>(cellsPerSide) * static_cast<std::size_t>(cellsPerSide)) {}

int AoiGrid::CellCoord(float value) const {
    if (!(value > 0)) {  // also NaN
        return 0;
    }
    return std::min(cellsPerSide - 1, static_cast<int>(value / cellSize));
}

std::size_t AoiGrid::CellOf(float x, float y) const {
    return static_cast<std::size_t>(CellCoord(y)) * static_cast<std::size_t>(cellsPerSide) +
           static_cast<std::size_t>(CellCoord(x));
}

void AoiGrid::Unfile(const Entry& entry) {
    auto& cell = cells[entry.Cell];
    if (entry.Index + 1 != cell.size()) {
        cell[entry.Index] = cell.back();
        entries[cell[entry.Index].Id].Index = entry.Index;
    }
    cell.pop_back();
}

std::uint32_t AoiGrid::Place(std::int32_t id, float x, float y) {
    const std::size_t cell = CellOf(x, y);
    auto [it, inserted] = entries.try_emplace(id, Entry{cell, cells[cell].size(), 0});
    Entry& entry = it->second;
    if (inserted) {
        if (freeSlots.empty()) {
            entry.Slot = static_cast<std::uint32_t>(slotIds.size());
            slotIds.push_back(id);
        } else {
            entry.Slot = freeSlots.back();
            freeSlots.pop_back();
            slotIds[entry.Slot] = id;
        }
    } else {
        if (entry.Cell == cell) {
            cells[cell][entry.Index] = {id, entry.Slot, x, y};
            return entry.Slot;
        }
        // Unfile needs the old cell and index, which the next two lines overwrite.
        const Entry old = entry;
        entry.Cell = cell;
        entry.Index = cells[cell].size();
        Unfile(old);
    }
    cells[cell].push_back({id, entry.Slot, x, y});
    return entry.Slot;
}

void AoiGrid::Remove(std::int32_t id) {
    const auto found = entries.find(id);
    if (found == entries.end()) {
        return;
    }
    // Copied because the erase destroys the entry, while its cell, index and slot are still
    // needed.
    const Entry old = found->second;
    entries.erase(found);
    Unfile(old);
    slotIds[old.Slot] = 0;
    freeSlots.push_back(old.Slot);
}

std::uint32_t AoiGrid::SlotOf(std::int32_t id) const {
    const auto found = entries.find(id);
    return found == entries.end() ? NoSlot : found->second.Slot;
}

}  // namespace sw
