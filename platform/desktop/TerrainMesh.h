// The terrain as a GPU mesh: one vertex per heightmap sample (normal from central differences,
// colour by height and slope), its triangles grouped in square chunks of ChunkCells cells, so a
// chunk outside the view can be skipped. It follows the terrain: built again only when the
// heightmap or the terrain's place changes. Made and destroyed with a current GL context.
#pragma once

#include <memory>
#include <vector>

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

private:
    void Build(const std::shared_ptr<const Heightmap>& map, glm::vec3 origin);
    void Drop();

    const Heightmap* builtFrom = nullptr;  // the heightmap the buffers were built from
    std::shared_ptr<const Heightmap> keep;
    glm::vec3 builtOrigin{0};
    LitMesh mesh;
    std::vector<Chunk> chunks;
};

}  // namespace sw
