// GL buffers of the models (MeshAsset) the mesh renderers draw, made the first time a model is
// asked for and kept while it is used: a model nobody asked for in the last EvictAfterFrames
// frames is freed, looked for every EvictEveryFrames frames. Each entry holds a reference to its
// asset, so the asset (and the key, its address) lives as long as the entry.
// Vertices keep the asset's layout (MeshVertex): position, normal, colour, joint indices as
// integers, weights; the lit program's attributes 0 to 4. Made and destroyed with a current GL
// context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "platform/world/MeshAsset.h"

namespace sw {

class GpuMeshCache {
public:
    static constexpr std::int64_t EvictAfterFrames = 600;
    static constexpr std::int64_t EvictEveryFrames = 300;

    struct GpuMesh {
        MeshAssetPtr Asset;
        unsigned Vao = 0, Vbo = 0, Ebo = 0;
        int Indices = 0;
        // Bounds of the bind pose, model space: the sphere around its box, and half the wider
        // horizontal extent (what a blob shadow covers).
        glm::vec3 Centre{0};
        float Radius = 0;
        float Footprint = 0;
        std::int64_t LastFrame = 0;

        // Draws all its triangles with the program in use.
        void Draw() const;
    };

    GpuMeshCache() = default;
    ~GpuMeshCache();
    GpuMeshCache(const GpuMeshCache&) = delete;
    GpuMeshCache& operator=(const GpuMeshCache&) = delete;

    // Frames are counted from here to EndFrame; a model asked for in between is in use.
    void BeginFrame() { ++frame; }
    // The buffers of `asset` (not null, with indices), uploaded on first use.
    const GpuMesh& Get(const MeshAssetPtr& asset);
    // Frees what has gone unused for too long, on every EvictEveryFrames-th frame.
    void EndFrame();

    std::size_t Size() const { return meshes.size(); }

private:
    static void Drop(GpuMesh& mesh);

    std::unordered_map<const MeshAsset*, GpuMesh> meshes;
    std::int64_t frame = 0;
};

}  // namespace sw
