// The world stage of the renderer: the island seen through the scene's main camera. It reads
// the world layer's components each frame and draws, in this order:
//   1. terrain: one mesh from the heightmap, in square chunks culled against the view, coloured
//      by height and slope;
//   2. static meshes (MeshRenderer) and skinned meshes (SkinnedMeshRenderer, skinned on the GPU
//      with the joint matrices of the animator's current pose), culled by their bounds;
//   3. blob shadows: a soft dark disc on the ground under every skinned mesh, one instanced draw;
//   4. the sea: a wide plane at height 0 whose surface waves in the vertex shader, blended over
//      the sea floor so shallow sand shows through;
//   5. particles of every playing ParticleSystem as camera-facing billboards, one instanced draw.
// One directional light; lighting and fog are computed per vertex. Objects that are inactive, or
// whose renderer is disabled, are not drawn. Without a camera the stage draws nothing.
// The header stays free of GL: the pass keeps its GL objects behind a pointer.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/desktop/RenderPass.h"

namespace sw {

class Engine;

// What the last frame drew (the developer overlay shows it; tests read it).
struct WorldStats {
    int DrawCalls = 0;
    std::int64_t Triangles = 0;
    int TerrainChunks = 0;    // chunks drawn (of all the terrain has)
    int Meshes = 0;           // static meshes drawn
    int SkinnedMeshes = 0;    // skinned meshes drawn
    int Culled = 0;           // meshes outside the view
    int Particles = 0;
};

class WorldPass final : public IRenderPass {
public:
    explicit WorldPass(Engine& engine);
    ~WorldPass() override;
    WorldPass(const WorldPass&) = delete;
    WorldPass& operator=(const WorldPass&) = delete;

    std::string_view Name() const override { return "World"; }
    void Render(const FrameView& view) override;

    const WorldStats& Stats() const { return stats; }

    // Side of a terrain chunk in grid cells.
    static constexpr int ChunkCells = 32;

private:
    struct Gl;
    Engine& engine;
    std::unique_ptr<Gl> gl;
    WorldStats stats;
};

}  // namespace sw
