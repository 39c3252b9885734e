// The world stage of the renderer: the island seen through the scene's main camera. It reads
// the world layer's components each frame and draws them in stages, one function each, in the
// order Render lists them: terrain, static meshes, skinned meshes, blob shadows, the sea,
// particles. Objects that are inactive, or whose renderer is disabled, are not drawn. Without
// a camera the stage draws nothing.
// Its parts: WorldShaders (the programs), TerrainMesh and SeaMesh, GpuMeshCache (the models'
// buffers), InstancedQuads (shadows, particles). None of their headers includes GL, so neither
// does this one. Made and destroyed with the window's GL context current.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop/GpuMeshCache.h"
#include "platform/desktop/InstancedQuads.h"
#include "platform/desktop/RenderPass.h"
#include "platform/desktop/SeaMesh.h"
#include "platform/desktop/TerrainMesh.h"
#include "platform/desktop/WorldShaders.h"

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

private:
    struct Sight;  // what the stages share in a frame: the camera's matrices, the frustum, the world

    void BeginDrawing(const Sight& sight);
    void DrawTerrain(const Sight& sight);
    void DrawStaticMeshes(const Sight& sight);
    void DrawSkinnedMeshes(const Sight& sight);
    void DrawShadows(const Sight& sight);
    void DrawSea();
    void DrawParticles(const Sight& sight);
    void EndDrawing();

    Engine& engine;
    WorldShaders shaders;
    TerrainMesh terrain;
    SeaMesh sea;
    GpuMeshCache meshes;
    InstancedQuads shadowQuads{1};    // (x, ground y, z, radius)
    InstancedQuads particleQuads{2};  // (centre, size), colour
    std::vector<float> shadowData, particleData;  // this frame's instances; kept for their capacity
    bool jointLimitLogged = false;
    WorldStats stats;
};

}  // namespace sw
