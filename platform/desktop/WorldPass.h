// The world stage of the renderer: the island seen through the scene's main camera. It reads
// the world layer's components each frame and draws them in stages, one function each, in the
// order Render lists them. How richly is the engine's GraphicsOptions (platform/world/
// GraphicsQuality.h): low lights per vertex with blob shadows; medium adds terrain materials,
// water with foam, a sky and grass, still lit per vertex with blob shadows; high lights per
// pixel in the sun's shadow map (the still casters' depths kept between frames). Objects that are
// inactive, or whose renderer is disabled, are not drawn. Without a camera the stage draws
// nothing.
// Its parts: WorldShaders and LookShaders (the programs), TerrainMesh and SeaMesh, GpuMeshCache
// (the models' buffers), InstancedQuads (shadows, particles, rings), ShadowMap, GrassField.
// None of their headers includes GL, so neither does this one. Made and destroyed with the
// window's GL context current.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/desktop/GpuMeshCache.h"
#include "platform/desktop/GrassField.h"
#include "platform/desktop/InstancedQuads.h"
#include "platform/desktop/LookShaders.h"
#include "platform/desktop/RenderPass.h"
#include "platform/desktop/SeaMesh.h"
#include "platform/desktop/ShadowMap.h"
#include "platform/desktop/TerrainMesh.h"
#include "platform/desktop/WorldShaders.h"
#include "platform/world/GraphicsQuality.h"

namespace sw {

class Engine;
struct Frustum;

// What the last frame drew (the developer overlay shows it; tests read it).
struct WorldStats {
    int DrawCalls = 0;
    std::int64_t Triangles = 0;
    int TerrainChunks = 0;    // chunks drawn (of all the terrain has)
    int Meshes = 0;           // static meshes drawn
    int SkinnedMeshes = 0;    // skinned meshes drawn
    int Culled = 0;           // meshes outside the view
    int Particles = 0;
    EGraphicsQuality Quality = EGraphicsQuality::Low;
    int ShadowCasters = 0;    // meshes in the shadow map (the still ones' kept from an earlier frame)
    int ShadowCastersDrawn = 0;  // of those, drawn into it this frame
    int Faded = 0;            // meshes drawn half transparent (between the camera and its focus)
    int Rings = 0;            // ground rings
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
    // The sun's direction of travel in the medium and high looks (tests check shadows by it).
    static glm::vec3 SunDirection();

private:
    struct Sight;  // what the stages share in a frame: the camera's matrices, the frustum, the world
    // One mesh renderer's draw this frame.
    struct Item {
        const GpuMeshCache::GpuMesh* Mesh = nullptr;
        glm::mat4 Model{1.0f};
        const std::vector<glm::mat4>* Skin = nullptr;  // none: static, or drawn in its bind pose
        glm::vec3 Centre{0};                           // bounding sphere, world space
        float Radius = 0;
        float Sway = 0;
        float Flash = 0;
        bool Skinned = false;  // from a SkinnedMeshRenderer
        bool InView = false;
        bool Faded = false;
        bool Pond = false;     // has water to shade (the pond program)
        bool Still = false;    // static, and where it was last frame: its shadow can be kept
    };
    // A still caster as the kept map holds it.
    struct StillCaster {
        const GpuMeshCache::GpuMesh* Mesh = nullptr;
        glm::mat4 Model{1.0f};
        bool operator==(const StillCaster&) const = default;
    };
    // Where a draw's per-mesh uniforms sit in the program of the frame's quality.
    struct MeshUniforms {
        int Model, Skinned, Joints, Flash, Alpha, Sway;
    };

    void Gather(const Sight& sight);
    void DrawShadowMap(const Sight& sight);
    bool FollowView(const Sight& sight);
    void DrawCasters(bool still, const Frustum& volume);
    void BeginDrawing(const Sight& sight);
    void DrawTerrain(const Sight& sight);
    void DrawRings(const Sight& sight);
    void DrawMeshes(const Sight& sight, bool skinned);
    void DrawShadows(const Sight& sight);
    void DrawSky(const Sight& sight);
    void DrawSea(const Sight& sight);
    void DrawGrass(const Sight& sight);
    void DrawFaded(const Sight& sight);
    void DrawParticles(const Sight& sight);
    void EndDrawing();

    void DrawItem(const Item& item, const MeshUniforms& at, float alpha);
    void SetLight(const LookShaders::Light& light, const Sight& sight) const;
    MeshUniforms Uniforms(const Sight& sight, LookShaders::ESurface kind) const;
    const LookShaders::SurfaceProgram& Surface(const Sight& sight, LookShaders::ESurface kind) const;
    const ShaderProgram& MeshProgram(const Sight& sight, LookShaders::ESurface kind) const;

    Engine& engine;
    WorldShaders shaders;
    LookShaders look;
    TerrainMesh terrain;
    SeaMesh sea;
    GpuMeshCache meshes;
    ShadowMap shadowMap;              // this frame's: the still casters' copied, then the moving ones
    ShadowMap stillMap;               // the still casters alone, kept while the cover and they stay
    GrassField grass;
    InstancedQuads shadowQuads{1};    // (x, ground y, z, radius)
    InstancedQuads particleQuads{2};  // (centre, size), colour
    InstancedQuads ringQuads{3};      // (x, ground y, z, radius), colour, (width, 0, 0, 0)
    unsigned skyVao = 0;              // empty: the sky's triangle comes from gl_VertexID
    std::vector<Item> items;          // this frame's mesh draws; kept for their capacity
    std::vector<GrassField::Clearing> ponds;  // this frame's ponds, where no grass grows
    std::vector<float> shadowData, particleData, ringData;
    glm::mat4 lightViewProj{1.0f};
    std::optional<ShadowMap::Region> cover;  // the light space the maps cover
    std::vector<StillCaster> stillCasters, keptCasters;  // this frame's still casters; those in stillMap
    int keptGeneration = -1;          // stillMap's texture that keptCasters were drawn into
    // Each static renderer's model matrix last frame and this one (what did not move is still).
    std::unordered_map<const void*, glm::mat4> lastModels, models;
    bool shadowsReady = false;        // the map holds this frame's casters
    bool jointLimitLogged = false;
    WorldStats stats;
};

}  // namespace sw
