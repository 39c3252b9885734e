#include "server/room/AoiGrid.h"

#include <algorithm>
#include <cmath>

namespace sw {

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
    if (entry.Slot + 1 != cell.size()) {
        cell[entry.Slot] = cell.back();
        entries[cell[entry.Slot].Id].Slot = entry.Slot;
    }
    cell.pop_back();
}

void AoiGrid::Place(std::int32_t id, float x, float y) {
    const std::size_t cell = CellOf(x, y);
    auto [it, inserted] = entries.try_emplace(id, Entry{cell, cells[cell].size()});
    if (!inserted) {
        Entry& entry = it->second;
        if (entry.Cell == cell) {
            cells[cell][entry.Slot] = {id, x, y};
            return;
        }
        const Entry old = entry;
        entry = {cell, cells[cell].size()};
        Unfile(old);
    }
    cells[cell].push_back({id, x, y});
}

void AoiGrid::Remove(std::int32_t id) {
    const auto found = entries.find(id);
    if (found == entries.end()) {
        return;
    }
    const Entry old = found->second;
    entries.erase(found);
    Unfile(old);
}

void AoiGrid::ForEachWithin(float x, float y, float radius,
                            const std::function<void(std::int32_t)>& visit) const {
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
                    visit(item.Id);
                }
            }
        }
    }
}

}  // namespace sw
