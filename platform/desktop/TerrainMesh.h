// The terrain as a GPU mesh: one vertex per heightmap sample (normal from central differences,
// colour by height and slope, and in the colour's alpha how open the spot is to the sky: baked
// ambient occlusion, low in hollows), its triangles grouped in square chunks of ChunkCells cells, so a
// chunk outside the view can be skipped. It follows the terrain: built again only when the
// heightmap or the terrain's place changes. The heights also go into a one-channel float
// texture, so water can tell how deep it is over the ground. Made and destroyed with a current GL context.
#pragma once

#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/desktop/LitMesh.h"

namespace sw {

class Heightmap;

class TerrainMesh {
public:
    // Side of a chunk in grid cells.
    static constexpr int ChunkCells = 32;

    // A run of the mesh's indices and the box around its triangles, world space.
    struct Chunk {
        int First = 0;  // first index
        int Count = 0;
        glm::vec3 Lo{0}, Hi{0};
    };

    // Brings the buffers up to `map` placed at `origin` (the terrain object's position); no map
    // frees them.
    void Follow(const std::shared_ptr<const Heightmap>& map, glm::vec3 origin);

    bool Empty() const { return mesh.Empty(); }
    const std::vector<Chunk>& Chunks() const { return chunks; }
    // Draws one chunk with the lit program in use (model matrix identity: vertices are world space).
    void Draw(const Chunk& chunk) const { mesh.Draw(chunk.First, chunk.Count); }

    // The heights (world y) as a texture, texel (i, j) at the sample (i, j); 0 while empty.
    unsigned HeightTexture() const { return heightTexture; }
    // World x, z of the first sample, and what turns a world offset from it into texture
    // coordinates across the grid (1 / the grid's size).
    glm::vec2 HeightOrigin() const { return heightOrigin; }
    glm::vec2 HeightScale() const { return heightScale; }

    // How open to the sky the ground is at sample (i, j), 0..1 (1 on a ridge or a plain).
    static float Openness(const Heightmap& map, int i, int j);

private:
    void Build(const std::shared_ptr<const Heightmap>& map, glm::vec3 origin);
    void Drop();

    const Heightmap* builtFrom = nullptr;  // the heightmap the buffers were built from
    std::shared_ptr<const Heightmap> keep;
    glm::vec3 builtOrigin{0};
    LitMesh mesh;
    std::vector<Chunk> chunks;
    unsigned heightTexture = 0;
    glm::vec2 heightOrigin{0}, heightScale{0};
};

}  // namespace sw
