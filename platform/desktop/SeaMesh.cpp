#include "platform/desktop/SeaMesh.h"

#include <cstdint>
#include <vector>

namespace sw {

namespace {

// A square of this half-size around the island's middle, in this many cells per side.
constexpr int kSeaCells = 64;
constexpr float kIslandMiddle = 128.0f;

}  // namespace

SeaMesh::SeaMesh() {
    std::vector<LitMesh::Vertex> vertices;
    std::vector<std::uint32_t> indices;
    const int n = kSeaCells + 1;
    const float step = 2.0f * HalfSize / static_cast<float>(kSeaCells);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            vertices.push_back({{kIslandMiddle - HalfSize + static_cast<float>(i) * step, 0.0f,
                                 kIslandMiddle - HalfSize + static_cast<float>(j) * step},
                                {0, 1, 0},
                                {1, 1, 1, 0.82f}});
    for (int j = 0; j < kSeaCells; ++j)
        for (int i = 0; i < kSeaCells; ++i) {
            const auto a = static_cast<std::uint32_t>(j * n + i);
            const auto b = a + 1, c = a + static_cast<std::uint32_t>(n), d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    mesh.Upload(vertices, indices);
}

}  // namespace sw
