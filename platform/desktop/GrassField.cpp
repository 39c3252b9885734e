#include "platform/desktop/GrassField.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "platform/desktop/Frustum.h"
#include "platform/terrain/Heightmap.h"

namespace sw {

namespace {

constexpr float kSpacing = 0.9f;  // one candidate spot per this much ground, each way
constexpr int kFloatsPerInstance = 8;

// A number in [0, 1) from a grid spot and a salt: the same for the same spot every run.
float Hash(int i, int j, std::uint32_t salt) {
    std::uint32_t h = static_cast<std::uint32_t>(i) * 73856093u ^ static_cast<std::uint32_t>(j) * 19349663u ^ salt * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0x1000000u);
}

// Vertices (x, y, z, tip) of a tuft: three blades leaning out from the middle.
std::vector<float> TuftShape() {
    std::vector<float> v;
    for (int b = 0; b < 3; ++b) {
        const float a = static_cast<float>(b) * 2.094f;
        const float c = std::cos(a), s = std::sin(a);
        const float w = 0.07f;
        v.insert(v.end(), {-s * w, 0, c * w, 0, s * w, 0, -c * w, 0, c * 0.22f, 0.55f, s * 0.22f, 1});
    }
    return v;
}

// A pebble: a squat octahedron.
std::vector<float> PebbleShape() {
    const std::array<glm::vec4, 6> p{glm::vec4{1, 0.05f, 0, 0}, {-1, 0.05f, 0, 0}, {0, 0.05f, 0.8f, 0},
                                     {0, 0.05f, -0.8f, 0},      {0, 0.5f, 0, 0.3f}, {0, -0.2f, 0, 0}};
    const std::array<std::array<int, 3>, 8> faces{{{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                                   {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}}};
    std::vector<float> v;
    for (const auto& f : faces)
        for (const int k : f) v.insert(v.end(), {p[k].x, p[k].y, p[k].z, p[k].w});
    return v;
}

const void* BufferOffset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr): GL's offset convention
}

}  // namespace

// A base shape drawn once per instance: the shape's vertices at attribute 0, the instances'
// two four-float attributes at 1 and 2.
struct GrassField::Shape {
    explicit Shape(const std::vector<float>& vertices) : vertexCount(static_cast<int>(vertices.size() / 4)) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &base);
        glGenBuffers(1, &instances);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, base);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, instances);
        const auto stride = static_cast<GLsizei>(kFloatsPerInstance * sizeof(float));
        for (GLuint a = 1; a <= 2; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, stride, BufferOffset(static_cast<std::size_t>(a - 1) * 4 * sizeof(float)));
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
    }
    ~Shape() {
        glDeleteVertexArrays(1, &vao);
        const std::array<GLuint, 2> buffers{base, instances};
        glDeleteBuffers(2, buffers.data());
    }
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    // Returns the triangles drawn.
    long long Draw(const std::vector<float>& data) const {
        const auto count = static_cast<GLsizei>(data.size() / kFloatsPerInstance);
        if (count == 0) return 0;
        glBindBuffer(GL_ARRAY_BUFFER, instances);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
        glBindVertexArray(vao);
        glDrawArraysInstanced(GL_TRIANGLES, 0, vertexCount, count);
        return static_cast<long long>(count) * (vertexCount / 3);
    }

    unsigned vao = 0, base = 0, instances = 0;
    int vertexCount = 0;
};

GrassField::GrassField() : tuft(std::make_unique<Shape>(TuftShape())), pebble(std::make_unique<Shape>(PebbleShape())) {}

GrassField::~GrassField() = default;

std::size_t GrassField::Count() const {
    std::size_t n = 0;
    for (const Chunk& c : chunks) n += (c.Plants.size() + c.Pebbles.size()) / kFloatsPerInstance;
    return n;
}

void GrassField::Follow(const std::shared_ptr<const Heightmap>& map, glm::vec3 origin,
                        const std::vector<Clearing>& clearings) {
    if (!map) {
        chunks.clear();
        builtFrom = nullptr;
        keep.reset();
        bare.clear();
        return;
    }
    const bool sameGround = map.get() == builtFrom && origin == builtOrigin;
    if (!sameGround) bare.clear();
    bool newClearing = false;
    for (const Clearing& clearing : clearings)
        if (std::find(bare.begin(), bare.end(), clearing) == bare.end()) {
            bare.push_back(clearing);
            newClearing = true;
        }
    if (sameGround && !newClearing) return;
    builtFrom = map.get();
    keep = map;
    builtOrigin = origin;
    chunks.clear();
    const auto cleared = [this](float x, float z) {
        return std::any_of(bare.begin(), bare.end(), [x, z](const Clearing& c) {
            return (x - c.X) * (x - c.X) + (z - c.Z) * (z - c.Z) < c.Radius * c.Radius;
        });
    };
    const int across = std::max(1, static_cast<int>(std::ceil(map->SizeX() / ChunkSize)));
    const int down = std::max(1, static_cast<int>(std::ceil(map->SizeZ() / ChunkSize)));
    chunks.resize(static_cast<std::size_t>(across) * static_cast<std::size_t>(down));
    struct Ranked {
        float Rank;
        std::array<float, kFloatsPerInstance> Data;
    };
    std::vector<std::vector<Ranked>> plants(chunks.size()), pebbles(chunks.size());
    const int ni = static_cast<int>(map->SizeX() / kSpacing), nj = static_cast<int>(map->SizeZ() / kSpacing);
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i) {
            const float x = (static_cast<float>(i) + Hash(i, j, 1)) * kSpacing;
            const float z = (static_cast<float>(j) + Hash(i, j, 2)) * kSpacing;
            const float h = map->Height(x, z) + origin.y;
            const float dx = map->Height(x + 0.5f, z) - map->Height(x - 0.5f, z);
            const float dz = map->Height(x, z + 0.5f) - map->Height(x, z - 0.5f);
            const float flat = 1.0f / std::sqrt(1.0f + dx * dx + dz * dz);  // the normal's y
            const float kind = Hash(i, j, 3), rank = Hash(i, j, 4), turn = Hash(i, j, 5) * 6.283f, size = Hash(i, j, 6);
            const std::size_t chunk = static_cast<std::size_t>(std::min(static_cast<int>(z / ChunkSize), down - 1)) *
                                          static_cast<std::size_t>(across) +
                                      static_cast<std::size_t>(std::min(static_cast<int>(x / ChunkSize), across - 1));
            const glm::vec3 at = origin + glm::vec3(x, h - origin.y, z);
            if (cleared(at.x, at.z)) continue;
            const bool grassy = h > 1.35f && h < 16.0f && flat > 0.9f;
            if (grassy && kind < 0.72f) {
                const float shade = Hash(i, j, 7);
                glm::vec3 tint(0.42f + 0.12f * shade, 0.66f + 0.1f * shade, 0.24f);
                float scale = 0.55f + 0.5f * size;
                if (kind < 0.05f) {  // flowers: taller, with coloured tips
                    const std::array<glm::vec3, 4> petals{glm::vec3{0.98f, 0.86f, 0.25f}, {0.96f, 0.96f, 0.92f},
                                                          {0.75f, 0.52f, 0.92f}, {0.94f, 0.38f, 0.34f}};
                    tint = petals[static_cast<std::size_t>(shade * 3.99f)];
                    scale *= 1.25f;
                }
                plants[chunk].push_back({rank, {at.x, at.y - 0.03f, at.z, scale, tint.r, tint.g, tint.b, turn}});
            } else if ((h > 0.2f && kind > 0.93f) || (flat < 0.85f && kind > 0.8f && h > 0.2f)) {
                const float grey = 0.42f + 0.2f * Hash(i, j, 8);
                pebbles[chunk].push_back(
                    {rank, {at.x, at.y - 0.02f, at.z, 0.12f + 0.18f * size, grey, grey * 0.97f, grey * 0.92f, turn}});
            }
        }
    auto byRank = [](const Ranked& a, const Ranked& b) { return a.Rank < b.Rank; };
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        Chunk& chunk = chunks[c];
        const float cx = static_cast<float>(c % static_cast<std::size_t>(across)) * ChunkSize;
        const std::size_t row = c / static_cast<std::size_t>(across);  // whole rows of chunks above
        const float cz = static_cast<float>(row) * ChunkSize;
        float lo = 1e30f, hi = -1e30f;
        for (auto* list : {&plants[c], &pebbles[c]}) {
            std::sort(list->begin(), list->end(), byRank);
            for (const Ranked& r : *list) {
                lo = std::min(lo, r.Data[1]);
                hi = std::max(hi, r.Data[1] + 1.0f);
                (list == &plants[c] ? chunk.Plants : chunk.Pebbles).insert(
                    (list == &plants[c] ? chunk.Plants : chunk.Pebbles).end(), r.Data.begin(), r.Data.end());
            }
        }
        chunk.Lo = origin + glm::vec3(cx, 0, cz);
        chunk.Hi = origin + glm::vec3(cx + ChunkSize, 0, cz + ChunkSize);
        chunk.Lo.y = lo > hi ? 0.0f : lo;
        chunk.Hi.y = lo > hi ? 0.0f : hi;
    }
}

long long GrassField::Draw(glm::vec3 centre, float radius, float density, const Frustum& view) {
    plantsNow.clear();
    pebblesNow.clear();
    const float reach = radius + ChunkSize * 0.75f;
    auto take = [density](const std::vector<float>& from, std::vector<float>& to) {
        const std::size_t n = from.size() / kFloatsPerInstance;
        const auto keep = static_cast<std::size_t>(std::ceil(static_cast<float>(n) * std::clamp(density, 0.0f, 1.0f)));
        to.insert(to.end(), from.begin(), from.begin() + static_cast<std::ptrdiff_t>(keep * kFloatsPerInstance));
    };
    for (const Chunk& chunk : chunks) {
        if (chunk.Plants.empty() && chunk.Pebbles.empty()) continue;
        const glm::vec3 middle = (chunk.Lo + chunk.Hi) * 0.5f;
        const float dx = middle.x - centre.x, dz = middle.z - centre.z;
        if (dx * dx + dz * dz > reach * reach || !view.BoxVisible(chunk.Lo, chunk.Hi)) continue;
        take(chunk.Plants, plantsNow);
        take(chunk.Pebbles, pebblesNow);
    }
    return tuft->Draw(plantsNow) + pebble->Draw(pebblesNow);
}

}  // namespace sw
