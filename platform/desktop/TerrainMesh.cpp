#include "platform/desktop/TerrainMesh.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "platform/terrain/Heightmap.h"

namespace sw {

namespace {

constexpr glm::vec3 kSeaFloor{0.55f, 0.50f, 0.38f};
constexpr glm::vec3 kSand{0.86f, 0.79f, 0.57f};
constexpr glm::vec3 kGrass{0.38f, 0.60f, 0.26f};
constexpr glm::vec3 kHighGrass{0.27f, 0.47f, 0.21f};
constexpr glm::vec3 kRock{0.52f, 0.49f, 0.45f};

glm::vec3 TerrainColour(float height, float slope) {
    glm::vec3 colour;
    if (height < 0.0f) {
        colour = kSeaFloor;
    } else if (height < 1.2f) {
        colour = glm::mix(kSand, kGrass, glm::smoothstep(0.6f, 1.2f, height));
    } else {
        colour = glm::mix(kGrass, kHighGrass, glm::smoothstep(4.0f, 14.0f, height));
    }
    // Steep ground is bare rock.
    return glm::mix(colour, kRock, glm::smoothstep(0.25f, 0.5f, slope));
}

}  // namespace

void TerrainMesh::Follow(const std::shared_ptr<const Heightmap>& map, glm::vec3 origin) {
    if (!map) {
        if (builtFrom) Drop();
    } else if (map.get() != builtFrom || origin != builtOrigin) {
        Build(map, origin);
    }
}

float TerrainMesh::Openness(const Heightmap& map, int i, int j) {
    // The ground's height against the mean of rings around it: a spot lower than its
    // surroundings sees less sky. Two rings, near and far, each of eight directions.
    const float h = map.At(i, j);
    const float cell = map.CellSize();
    float sink = 0;
    for (const int r : {2, 5}) {
        float sum = 0;
        for (const auto& [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}})
            sum += map.At(i + di * r, j + dj * r);
        sink += std::max(sum / 8.0f - h, 0.0f) / (static_cast<float>(r) * cell);
    }
    return std::clamp(1.0f - sink * 1.6f, 0.35f, 1.0f);
}

void TerrainMesh::Drop() {
    if (heightTexture) glDeleteTextures(1, &heightTexture);
    heightTexture = 0;
    mesh.Clear();
    chunks.clear();
    builtFrom = nullptr;
    keep.reset();
}

void TerrainMesh::Build(const std::shared_ptr<const Heightmap>& map, glm::vec3 origin) {
    Drop();
    builtFrom = map.get();
    keep = map;
    builtOrigin = origin;
    const int w = map->Width(), d = map->Depth();
    const float cell = map->CellSize();
    std::vector<LitMesh::Vertex> vertices;
    vertices.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(d));
    for (int j = 0; j < d; ++j)
        for (int i = 0; i < w; ++i) {
            const float h = map->At(i, j);
            // Central differences (one-sided at the border) give the normal.
            const float dx = (map->At(i + 1, j) - map->At(i - 1, j)) /
                             (cell * static_cast<float>(std::min(i + 1, w - 1) - std::max(i - 1, 0)));
            const float dz = (map->At(i, j + 1) - map->At(i, j - 1)) /
                             (cell * static_cast<float>(std::min(j + 1, d - 1) - std::max(j - 1, 0)));
            const glm::vec3 normal = glm::normalize(glm::vec3(-dx, 1.0f, -dz));
            const glm::vec3 colour = TerrainColour(h + origin.y, 1.0f - normal.y);
            vertices.push_back({origin + glm::vec3(static_cast<float>(i) * cell, h, static_cast<float>(j) * cell),
                                normal, glm::vec4(colour, Openness(*map, i, j))});
        }
    std::vector<std::uint32_t> indices;
    for (int cj = 0; cj < d - 1; cj += ChunkCells)
        for (int ci = 0; ci < w - 1; ci += ChunkCells) {
            Chunk chunk;
            chunk.First = static_cast<int>(indices.size());
            float lo = 1e30f, hi = -1e30f;
            const int iEnd = std::min(ci + ChunkCells, w - 1), jEnd = std::min(cj + ChunkCells, d - 1);
            for (int j = cj; j < jEnd; ++j)
                for (int i = ci; i < iEnd; ++i) {
                    const auto a = static_cast<std::uint32_t>(j * w + i);
                    const auto b = a + 1, c = a + static_cast<std::uint32_t>(w), e = c + 1;
                    indices.insert(indices.end(), {a, c, b, b, c, e});
                }
            for (int j = cj; j <= jEnd; ++j)
                for (int i = ci; i <= iEnd; ++i) {
                    lo = std::min(lo, map->At(i, j));
                    hi = std::max(hi, map->At(i, j));
                }
            chunk.Count = static_cast<int>(indices.size()) - chunk.First;
            chunk.Lo = origin + glm::vec3(static_cast<float>(ci) * cell, lo, static_cast<float>(cj) * cell);
            chunk.Hi = origin + glm::vec3(static_cast<float>(iEnd) * cell, hi, static_cast<float>(jEnd) * cell);
            chunks.push_back(chunk);
        }
    mesh.Upload(vertices, indices);

    std::vector<float> heights(map->Samples());
    for (float& h : heights) h += origin.y;
    glGenTextures(1, &heightTexture);
    glBindTexture(GL_TEXTURE_2D, heightTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, w, d, 0, GL_RED, GL_FLOAT, heights.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    heightOrigin = {origin.x, origin.z};
    heightScale = {1.0f / (static_cast<float>(w - 1) * cell), 1.0f / (static_cast<float>(d - 1) * cell)};
}

}  // namespace sw
