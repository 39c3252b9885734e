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

void AoiGrid::Place(std::int32_t id, float x, float y) {
    const std::size_t cell = CellOf(x, y);
    auto [it, inserted] = entries.try_emplace(id, Entry{x, y, cell});
    if (!inserted) {
        if (it->second.Cell != cell) {
            auto& old = cells[it->second.Cell];
            old.erase(std::find(old.begin(), old.end(), id));
            cells[cell].push_back(id);
        }
        it->second = {x, y, cell};
        return;
    }
    cells[cell].push_back(id);
}

void AoiGrid::Remove(std::int32_t id) {
    const auto found = entries.find(id);
    if (found == entries.end()) {
        return;
    }
    auto& cell = cells[found->second.Cell];
    cell.erase(std::find(cell.begin(), cell.end(), id));
    entries.erase(found);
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
            for (const std::int32_t id : cell) {
                const Entry& entry = entries.at(id);
                const float dx = entry.X - x;
                const float dy = entry.Y - y;
                if (dx * dx + dy * dy <= radiusSquared) {
                    visit(id);
                }
            }
        }
    }
}

}  // namespace sw
