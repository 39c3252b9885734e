#include "platform/desktop/WorldPass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <string>
#include <utility>

#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/desktop/Frustum.h"
#include "platform/world/Camera.h"
#include "platform/world/GroundRing.h"
#include "platform/world/MeshRenderer.h"
#include "platform/world/ParticleSystem.h"
#include "platform/world/SkinnedMeshRenderer.h"
#include "platform/world/TerrainComponent.h"

namespace sw {

namespace {

// The light and the air of the low look. The sun shines from the upper left, a little behind
// the camera (which looks along +z), so what faces the player is lit.
const glm::vec3 kLightDir = glm::normalize(glm::vec3(0.35f, -1.0f, 0.45f));  // the way light travels
// A vertex facing the sun has its colour multiplied by ambient plus light, (1.20, 1.20, 1.18); one
// facing away gets the ambient part alone.
constexpr glm::vec3 kLightColor{0.78f, 0.74f, 0.66f};
constexpr glm::vec3 kAmbient{0.42f, 0.46f, 0.52f};
constexpr glm::vec3 kSkyColor{0.66f, 0.80f, 0.90f};  // also the fog's colour
constexpr float kFogStart = 70.0f;                    // distance from the camera, world units
// Fog grows linearly between the two distances: at 155 units it is (155 - 70) / 170 = 0.5, and
// from 240 on only the fog's colour is left.
constexpr float kFogEnd = 240.0f;

// The medium and high looks: a warm sun from the left and a little in front, so shadows fall
// to the right and towards the camera, where the player sees them (not hidden behind what
// casts them); a sky from pale horizon to blue zenith whose horizon is the fog's colour.
const glm::vec3 kSunDir = glm::normalize(glm::vec3(0.65f, -1.0f, -0.25f));
constexpr glm::vec3 kSunColor{1.0f, 0.93f, 0.80f};
constexpr glm::vec3 kSkyZenith{0.34f, 0.56f, 0.86f};
constexpr glm::vec3 kSkyHorizon{0.76f, 0.85f, 0.92f};
constexpr glm::vec3 kGroundAmbient{0.46f, 0.42f, 0.33f};
constexpr float kRichFogStart = 45.0f;
constexpr float kRichFogEnd = 190.0f;

// Per quality level: the shadow map's size and whether it is used (else blob shadows), and the
// grass's reach from the view's centre and its density. Medium keeps the blob shadows: on two
// software-rasterised cores the map's pass and its look-ups cost about as much as the whole
// low frame (docs/performance.md).
struct LookLevel {
    int ShadowSize;
    int ShadowTaps;
    float GrassRadius;
    float GrassDensity;
};
LookLevel LevelOf(EGraphicsQuality quality) {
    switch (quality) {
        case EGraphicsQuality::Low: return {0, 0, 0, 0};
        case EGraphicsQuality::Medium: return {0, 0, 30.0f, 0.35f};
        case EGraphicsQuality::High: return {1024, 1, 46.0f, 1.0f};
    }
    return {0, 0, 0, 0};
}
constexpr int kShadowUnit = 1, kHeightUnit = 2;
constexpr float kCasterHeight = 9.0f;  // the tallest caster above the ground (a tree)
// How far the view may move before the shadow map's cover follows it (world units, each side):
// the still casters' map is redrawn then, about once a second for a running role.
constexpr float kCoverMargin = 6.0f;

// Blob shadows: the disc's radius relative to the mesh's footprint, and its darkness.
constexpr float kShadowScale = 0.75f;
constexpr float kShadowLift = 0.06f;  // above the ground, against depth fighting

// A pose reaches past the bind pose's box (a swung arm): skinned meshes are culled with their
// bounding sphere widened this much.
constexpr float kPoseReach = 1.5f;

// What stands between the camera and its focus fades to this opacity.
constexpr float kFadedAlpha = 0.45f;

// Trees and bushes sway: offset per squared unit of height above their root.
constexpr float kSway = 0.0028f;

// The lengths of the first three columns are the scales along the axes. Taking the largest keeps a
// bounding sphere big enough under uneven scale: (1, 3, 2) gives 3.
float MaxScale(const glm::mat4& m) {
    return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

// Blending over what is drawn, keeping the framebuffer's alpha (the screenshot forces it opaque).
void BlendOver() {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
}

void SetMatrix(int location, const glm::mat4& m) {
    glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(m));
}

bool Sways(const std::string& meshPath) {
    return meshPath.find("tree") != std::string::npos || meshPath.find("bush") != std::string::npos;
}

// Whether a model hides the focus from the camera: the line between them crosses its box
// (model space, a little shrunk, as the models' round crowns do not fill their corners), and
// the model is not at the focus itself (what the role holds).
bool Hides(glm::vec3 camera, glm::vec3 focus, const glm::mat4& model, const MeshAsset& mesh) {
    const glm::vec3 centre = glm::vec3(model * glm::vec4((mesh.BoundsMin() + mesh.BoundsMax()) * 0.5f, 1.0f));
    if (glm::distance(centre, focus) < 1.2f) return false;
    const glm::mat4 inverse = glm::inverse(model);
    const glm::vec3 from = glm::vec3(inverse * glm::vec4(camera, 1.0f));
    const glm::vec3 to = glm::vec3(inverse * glm::vec4(focus, 1.0f));
    const glm::vec3 middle = (mesh.BoundsMin() + mesh.BoundsMax()) * 0.5f;
    const glm::vec3 half = (mesh.BoundsMax() - mesh.BoundsMin()) * 0.5f * 0.85f;
    // The segment against the box, slab by slab.
    float enter = 0.0f, leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float d = to[axis] - from[axis];
        const float lo = middle[axis] - half[axis] - from[axis], hi = middle[axis] + half[axis] - from[axis];
        if (std::abs(d) < 1e-6f) {
            if (lo > 0.0f || hi < 0.0f) return false;
            continue;
        }
        float t0 = lo / d, t1 = hi / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

}  // namespace

struct WorldPass::Sight {
    Sight(World& world, const Camera& camera, double time, EGraphicsQuality quality)
        : Objects(world),
          Terrain(world.FindObjectOfType<TerrainComponent>()),
          ViewProj(camera.ProjectionMatrix() * camera.ViewMatrix()),
          ViewVolume(ViewProj),
          CameraWorld(camera.GetTransform().LocalToWorldMatrix()),
          CameraPos(CameraWorld[3]),
          Focus(camera.Focus),
          Time(static_cast<float>(time)),
          Quality(quality),
          Level(LevelOf(quality)) {
        // The middle of what is looked at: the focus, or where the line of sight meets the
        // ground (or a plane at sea level).
        const glm::vec3 forward = glm::normalize(glm::vec3(CameraWorld[2]));
        float groundY = 0.0f;
        if (Focus) {
            Centre = *Focus;
        } else {
            const float t = forward.y < -1e-3f ? (groundY - CameraPos.y) / forward.y : 40.0f;
            Centre = CameraPos + forward * std::clamp(t, 0.0f, 200.0f);
        }
        if (Terrain) groundY = Terrain->SampleHeight(Centre.x, Centre.z);
        Centre.y = groundY;
    }
    bool Rich() const { return Quality != EGraphicsQuality::Low; }

    World& Objects;
    const TerrainComponent* Terrain;  // none: no ground drawn, shadows at the feet
    glm::mat4 ViewProj;
    Frustum ViewVolume;
    glm::mat4 CameraWorld;
    glm::vec3 CameraPos;
    std::optional<glm::vec3> Focus;
    glm::vec3 Centre{0};
    float Time;
    EGraphicsQuality Quality;
    LookLevel Level;
};

glm::vec3 WorldPass::SunDirection() {
    return kSunDir;
}

WorldPass::WorldPass(Engine& engine) : engine(engine) {
    glGenVertexArrays(1, &skyVao);
}

WorldPass::~WorldPass() {
    glDeleteVertexArrays(1, &skyVao);
}

void WorldPass::Render(const FrameView& view) {
    stats = {};
    World& world = engine.GetWorld();
    const Camera* camera = Camera::FindMain(world);
    if (!camera || view.DrawableSize.x <= 0 || view.DrawableSize.y <= 0) return;
    meshes.BeginFrame();
    const EGraphicsQuality quality = engine.Services().Get<GraphicsOptions>().Quality;
    const Sight sight(world, *camera, view.Time, quality);
    stats.Quality = quality;

    // The stages. Each sets the GL state it draws with; the order is what blending needs.
    Gather(sight);                 // every mesh renderer's draw: culled, flashing, swaying, fading
    if (sight.Level.ShadowTaps > 0) {
        DrawShadowMap(sight);      // high: the casters into the sun's depth map
        glViewport(0, 0, view.DrawableSize.x, view.DrawableSize.y);
    }
    BeginDrawing(sight);           // clear to the sky; depth on, blending off; light and fog for the frame
    DrawTerrain(sight);            // opaque ground, chunks outside the view skipped
    DrawRings(sight);              // target rings on the ground, under everything standing on it
    DrawMeshes(sight, false);      // MeshRenderer: one draw each (what hides the focus waits)
    DrawMeshes(sight, true);       // SkinnedMeshRenderer, posed on the GPU; low notes their blob shadows
    if (sight.Level.ShadowTaps == 0) DrawShadows(sight);  // low, medium: discs blended over the ground
    if (sight.Rich()) DrawSky(sight);       // where nothing was drawn: the sky's gradient
    if (sight.Rich()) DrawGrass(sight);     // tufts, flowers and pebbles near the view's centre
    DrawSea(sight);                // blended over the sea floor, writing depth so what lies under it hides
    DrawFaded(sight);              // what hides the focus, half transparent over everything opaque
    DrawParticles(sight);          // billboards blended over everything, depth-tested, writing no depth
    EndDrawing();                  // the state the UI pass expects

    meshes.EndFrame();
}

void WorldPass::Gather(const Sight& sight) {
    items.clear();
    lastModels.swap(models);
    models.clear();
    shadowData.clear();
    ponds.clear();
    const double now = engine.GetTime().TimeSinceStart();
    auto gather = [&](const MeshRendererBase& renderer, bool skinned) {
        const MeshAssetPtr& asset = renderer.GetMesh();
        if (!renderer.IsActiveAndEnabled() || !asset || asset->Indices().empty()) return;
        Item item;
        item.Model = renderer.GetTransform().LocalToWorldMatrix();
        item.Mesh = &meshes.Get(asset);
        item.Skinned = skinned;
        const float scale = MaxScale(item.Model);
        item.Centre = glm::vec3(item.Model * glm::vec4(item.Mesh->Centre, 1.0f));
        item.Radius = item.Mesh->Radius * scale * (skinned ? kPoseReach : 1.0f);
        item.InView = sight.ViewVolume.SphereVisible(item.Centre, item.Radius);
        if (!item.InView) ++stats.Culled;
        item.Flash = renderer.FlashAmount(now);
        if (skinned) {
            const std::vector<glm::mat4>& skin = static_cast<const SkinnedMeshRenderer&>(renderer).SkinMatrices();
            const auto maxJoints = static_cast<std::size_t>(WorldShaders::MaxJoints);
            if (skin.size() > maxJoints && !jointLimitLogged) {
                jointLimitLogged = true;
                Log::Error("mesh '" + asset->Path() + "' has " + std::to_string(skin.size()) + " joints, more than " +
                           std::to_string(WorldShaders::MaxJoints) + ": drawn in its bind pose");
            }
            if (!skin.empty() && skin.size() <= maxJoints) item.Skin = &skin;
            if (item.InView && sight.Level.ShadowTaps == 0) {
                // Its blob shadow: on the ground below its feet (or at its feet without a terrain).
                const glm::vec3 foot = glm::vec3(item.Model[3]);
                const float groundY = sight.Terrain ? sight.Terrain->SampleHeight(foot.x, foot.z) : foot.y;
                shadowData.insert(shadowData.end(), {foot.x, groundY + kShadowLift, foot.z,
                                                     std::max(item.Mesh->Footprint * scale * kShadowScale, 0.3f)});
            }
        } else {
            models[&renderer] = item.Model;
            const auto last = lastModels.find(&renderer);
            item.Still = last != lastModels.end() && last->second == item.Model;
            if (sight.Rich() && Sways(asset->Path())) item.Sway = kSway;
            item.Pond = asset->Path().find("pond") != std::string::npos;
            if (item.Pond) ponds.push_back({item.Model[3].x, item.Model[3].z, item.Mesh->Footprint * scale});
            if (item.InView && sight.Focus)
                item.Faded = Hides(sight.CameraPos, *sight.Focus + glm::vec3(0, 1.2f, 0), item.Model, *asset);
        }
        items.push_back(item);
    };
    for (const MeshRenderer* renderer : sight.Objects.FindObjectsOfType<MeshRenderer>()) gather(*renderer, false);
    for (const SkinnedMeshRenderer* renderer : sight.Objects.FindObjectsOfType<SkinnedMeshRenderer>())
        gather(*renderer, true);
}

bool WorldPass::FollowView(const Sight& sight) {
    const ShadowMap::Region needed = ShadowMap::Needed(sight.ViewProj, sight.Centre.y, kCasterHeight, kSunDir);
    if (cover && cover->Contains(needed)) return false;
    cover = ShadowMap::Cover(needed, kCoverMargin, sight.Level.ShadowSize);
    lightViewProj = ShadowMap::ViewProj(*cover, kSunDir);
    return true;
}

void WorldPass::DrawCasters(bool still, const Frustum& volume) {
    const LookShaders::DepthProgram& depth = look.Depth;
    // A still plant is kept unswayed: at most a few texels at a crown's top.
    const MeshUniforms at{depth.Model, depth.Skinned, depth.Joints, -1, -1, still ? -1 : depth.Sway};
    glUniform1f(depth.Sway, 0.0f);
    for (const Item& item : items) {
        if (item.Still != still || !volume.SphereVisible(item.Centre, item.Radius)) continue;
        DrawItem(item, at, 1.0f);
        ++stats.ShadowCastersDrawn;
        ++stats.DrawCalls;
        stats.Triangles += item.Mesh->Indices / 3;
    }
}

void WorldPass::DrawShadowMap(const Sight& sight) {
    shadowsReady = false;
    const int size = sight.Level.ShadowSize;
    if (sight.Level.ShadowTaps == 0 || size <= 0) return;
    const bool moved = FollowView(sight);
    const Frustum lightVolume(lightViewProj);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    const LookShaders::DepthProgram& depth = look.Depth;
    depth.Program.Use();
    SetMatrix(depth.LightViewProj, lightViewProj);
    glUniform1f(depth.Time, sight.Time);
    auto finish = [this]() {
        glDisable(GL_POLYGON_OFFSET_FILL);
        shadowMap.End(0, 0);  // the caller sets the window's viewport
    };

    // What stands still (trees, rocks, props at rest) is drawn into its own map only when the
    // cover moves or one of them changes; each frame starts from a copy of it and adds what moves.
    stillCasters.clear();
    for (const Item& item : items)
        if (item.Still && lightVolume.SphereVisible(item.Centre, item.Radius)) stillCasters.push_back({item.Mesh, item.Model});
    if (moved || stillCasters != keptCasters || stillMap.Size() != size || stillMap.Generation() != keptGeneration) {
        keptCasters.clear();
        if (!stillMap.Begin(size)) {
            finish();
            return;
        }
        DrawCasters(true, lightVolume);
        keptCasters.swap(stillCasters);
        keptGeneration = stillMap.Generation();
    }
    if (!shadowMap.Begin(size, false)) {
        finish();
        return;
    }
    shadowMap.CopyDepth(stillMap);
    const int keptDrawn = stats.ShadowCastersDrawn;
    DrawCasters(false, lightVolume);
    stats.ShadowCasters = static_cast<int>(keptCasters.size()) + stats.ShadowCastersDrawn - keptDrawn;
    finish();
    shadowsReady = true;
}

void WorldPass::SetLight(const LookShaders::Light& light, const Sight& sight) const {
    glUniform3fv(light.SunDir, 1, glm::value_ptr(kSunDir));
    glUniform3fv(light.SunColor, 1, glm::value_ptr(kSunColor));
    glUniform3fv(light.SkyZenith, 1, glm::value_ptr(kSkyZenith));
    glUniform3fv(light.SkyHorizon, 1, glm::value_ptr(kSkyHorizon));
    glUniform3fv(light.GroundAmbient, 1, glm::value_ptr(kGroundAmbient));
    glUniform3fv(light.CameraPos, 1, glm::value_ptr(sight.CameraPos));
    glUniform2f(light.Fog, kRichFogStart, kRichFogEnd);
    glUniform1f(light.Time, sight.Time);
}

const LookShaders::SurfaceProgram& WorldPass::Surface(const Sight& sight, LookShaders::ESurface kind) const {
    const int level = sight.Quality == EGraphicsQuality::High ? 1 : 0;
    switch (kind) {
        case LookShaders::ESurface::Terrain: return look.Terrain[level];
        case LookShaders::ESurface::Pond: return look.Ponds[level];
        case LookShaders::ESurface::Mesh: break;
    }
    return look.Meshes[level];
}

const ShaderProgram& WorldPass::MeshProgram(const Sight& sight, LookShaders::ESurface kind) const {
    return sight.Rich() ? Surface(sight, kind).Program : shaders.Lit.Program;
}

WorldPass::MeshUniforms WorldPass::Uniforms(const Sight& sight, LookShaders::ESurface kind) const {
    if (sight.Rich()) {
        const LookShaders::SurfaceProgram& s = Surface(sight, kind);
        return {s.Model, s.Skinned, s.Joints, s.Flash, s.Alpha, s.Sway};
    }
    const WorldShaders::LitProgram& l = shaders.Lit;
    return {l.Model, l.Skinned, l.Joints, l.Flash, l.Alpha, -1};
}

void WorldPass::BeginDrawing(const Sight& sight) {
    // The sky behind everything is the fog's colour, so the far sea fades into it.
    const glm::vec3 clear = sight.Rich() ? kSkyHorizon : kSkyColor;
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Closed low-poly models and a ground seen from above: no face culling, so a model of
    // either winding shows (the left-handed view mirrors the winding).
    glDisable(GL_CULL_FACE);

    if (sight.Rich()) {
        // The surface programs' frame: light, fog, the shadow map on its unit.
        for (const LookShaders::ESurface kind :
             {LookShaders::ESurface::Terrain, LookShaders::ESurface::Mesh, LookShaders::ESurface::Pond}) {
            const LookShaders::SurfaceProgram& s = Surface(sight, kind);
            s.Program.Use();
            SetLight(s.Sun, sight);
            SetMatrix(s.ViewProj, sight.ViewProj);
            // Clip space to the map's texture space (0..1 and depth 0..1).
            const glm::mat4 toTexture = glm::mat4(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
            SetMatrix(s.LightViewProj, toTexture * lightViewProj);
            glUniform1i(s.ShadowMap, kShadowUnit);
            glUniform1i(s.ShadowTaps, shadowsReady ? sight.Level.ShadowTaps : 0);
            const float texel = 1.0f / static_cast<float>(std::max(shadowMap.Size(), 1));
            glUniform2f(s.ShadowTexel, texel, texel);
            glUniform1f(s.ShadowBias, 0.0008f);
            glUniform1i(s.Skinned, 0);
            glUniform1f(s.Flash, 0.0f);
            glUniform1f(s.Alpha, 1.0f);
            glUniform1f(s.Sway, 0.0f);
        }
        if (shadowsReady) shadowMap.Bind(kShadowUnit);
        return;
    }
    // What every lit draw of the frame shares; the stages change only the model matrix and the
    // skinned and sea switches, and put the switches back to off.
    const WorldShaders::LitProgram& lit = shaders.Lit;
    lit.Program.Use();
    SetMatrix(lit.ViewProj, sight.ViewProj);
    glUniform3fv(lit.LightDir, 1, glm::value_ptr(kLightDir));
    glUniform3fv(lit.LightColor, 1, glm::value_ptr(kLightColor));
    glUniform3fv(lit.Ambient, 1, glm::value_ptr(kAmbient));
    glUniform2f(lit.Fog, kFogStart, kFogEnd);
    glUniform3fv(lit.CameraPos, 1, glm::value_ptr(sight.CameraPos));
    glUniform3fv(lit.FogColor, 1, glm::value_ptr(kSkyColor));
    glUniform1f(lit.Time, sight.Time);
    glUniform1i(lit.Sea, 0);
    glUniform1i(lit.Skinned, 0);
    glUniform1f(lit.Flash, 0.0f);
    glUniform1f(lit.Alpha, 1.0f);
}

void WorldPass::DrawTerrain(const Sight& sight) {
    if (!sight.Terrain) return;
    terrain.Follow(sight.Terrain->GetHeightmap(), sight.Terrain->GetTransform().Position());
    const int model = sight.Rich() ? Surface(sight, LookShaders::ESurface::Terrain).Model : shaders.Lit.Model;
    MeshProgram(sight, LookShaders::ESurface::Terrain).Use();
    SetMatrix(model, glm::mat4(1.0f));  // the vertices are in world space
    for (const TerrainMesh::Chunk& chunk : terrain.Chunks()) {
        if (!sight.ViewVolume.BoxVisible(chunk.Lo, chunk.Hi)) continue;
        terrain.Draw(chunk);
        ++stats.DrawCalls;
        ++stats.TerrainChunks;
        stats.Triangles += chunk.Count / 3;
    }
}

void WorldPass::DrawRings(const Sight& sight) {
    ringData.clear();
    for (const GroundRing* ring : sight.Objects.FindObjectsOfType<GroundRing>()) {
        if (!ring->IsActiveAndEnabled()) continue;
        const glm::vec3 at = ring->GetTransform().Position();
        if (!sight.ViewVolume.SphereVisible(at, ring->Radius + ring->Width)) continue;
        const float groundY = sight.Terrain ? sight.Terrain->SampleHeight(at.x, at.z) : at.y;
        ringData.insert(ringData.end(), {at.x, groundY + 0.05f, at.z, ring->Radius, ring->Tint.R, ring->Tint.G,
                                         ring->Tint.B, ring->Tint.A, ring->Width, 0, 0, 0});
    }
    if (ringData.empty()) return;
    // Over the ground alone (nothing else is drawn yet), so a ring on a slope shows whole;
    // what stands on the ground is drawn over it.
    BlendOver();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    look.Ring.Program.Use();
    SetMatrix(look.Ring.ViewProj, sight.ViewProj);
    glUniform1f(look.Ring.Time, sight.Time);
    const int count = ringQuads.Draw(ringData);
    ++stats.DrawCalls;
    stats.Triangles += 2LL * count;
    stats.Rings = count;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void WorldPass::DrawItem(const Item& item, const MeshUniforms& at, float alpha) {
    glUniform1i(at.Skinned, item.Skin ? 1 : 0);
    if (item.Skin)
        glUniformMatrix4fv(at.Joints, static_cast<GLsizei>(item.Skin->size()), GL_FALSE,
                           glm::value_ptr(item.Skin->front()));
    if (at.Flash >= 0) glUniform1f(at.Flash, item.Flash);
    if (at.Alpha >= 0) glUniform1f(at.Alpha, alpha);
    if (at.Sway >= 0) glUniform1f(at.Sway, item.Sway);
    SetMatrix(at.Model, item.Model);
    item.Mesh->Draw();
}

void WorldPass::DrawMeshes(const Sight& sight, bool skinned) {
    // Plain meshes, then (medium, high) the ponds with their water program.
    for (const bool ponds : {false, true}) {
        if (ponds && !sight.Rich()) break;
        const LookShaders::ESurface kind = ponds ? LookShaders::ESurface::Pond : LookShaders::ESurface::Mesh;
        MeshProgram(sight, kind).Use();
        const MeshUniforms at = Uniforms(sight, kind);
        for (const Item& item : items) {
            if (item.Skinned != skinned || !item.InView || item.Faded || (sight.Rich() && item.Pond != ponds)) continue;
            DrawItem(item, at, 1.0f);
            ++stats.DrawCalls;
            ++(skinned ? stats.SkinnedMeshes : stats.Meshes);
            stats.Triangles += item.Mesh->Indices / 3;
        }
        glUniform1i(at.Skinned, 0);
        glUniform1f(at.Flash, 0.0f);
        if (at.Sway >= 0) glUniform1f(at.Sway, 0.0f);
    }
}

void WorldPass::DrawShadows(const Sight& sight) {
    if (shadowData.empty()) return;
    BlendOver();
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    shaders.Shadow.Program.Use();
    SetMatrix(shaders.Shadow.ViewProj, sight.ViewProj);
    const int count = shadowQuads.Draw(shadowData);
    ++stats.DrawCalls;
    stats.Triangles += 2LL * count;
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void WorldPass::DrawSky(const Sight& sight) {
    // The island's camera looks down steeply: when the screen's top corners see the sea's plane
    // within the sea's reach, no sky shows and its full-screen triangle is skipped.
    const glm::mat4 inverse = glm::inverse(sight.ViewProj);
    bool skyShows = false;
    for (const float x : {-1.0f, 1.0f}) {
        const glm::vec4 far = inverse * glm::vec4(x, 1.0f, 1.0f, 1.0f);
        const glm::vec3 ray = glm::vec3(far) / far.w - sight.CameraPos;
        if (ray.y >= -1e-3f || glm::length(glm::vec2(ray.x, ray.z)) * (sight.CameraPos.y / -ray.y) > SeaMesh::HalfSize * 0.5f)
            skyShows = true;
    }
    if (!skyShows) return;
    // At the far plane, depth-tested: only where nothing was drawn.
    glDisable(GL_BLEND);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    look.Sky.Program.Use();
    SetLight(look.Sky.Sun, sight);
    SetMatrix(look.Sky.InvViewProj, inverse);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.DrawCalls;
    ++stats.Triangles;
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

void WorldPass::DrawGrass(const Sight& sight) {
    if (!sight.Terrain || sight.Level.GrassDensity <= 0) return;
    grass.Follow(sight.Terrain->GetHeightmap(), sight.Terrain->GetTransform().Position(), ponds);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    const LookShaders::GrassProgram& g = look.Grass;
    g.Program.Use();
    SetLight(g.Sun, sight);
    SetMatrix(g.ViewProj, sight.ViewProj);
    glUniform3fv(g.Centre, 1, glm::value_ptr(sight.Centre));
    glUniform1f(g.FadeFrom, sight.Level.GrassRadius * 0.75f);
    glUniform1f(g.FadeTo, sight.Level.GrassRadius);
    const long long triangles = grass.Draw(sight.Centre, sight.Level.GrassRadius, sight.Level.GrassDensity, sight.ViewVolume);
    stats.DrawCalls += 2;
    stats.Triangles += triangles;
}

void WorldPass::DrawSea(const Sight& sight) {
    BlendOver();
    glDepthMask(GL_TRUE);
    if (sight.Rich() && !terrain.Empty()) {
        const LookShaders::WaterProgram& w = look.Water;
        w.Program.Use();
        SetLight(w.Sun, sight);
        SetMatrix(w.ViewProj, sight.ViewProj);
        const glm::mat4 toTexture = glm::mat4(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
        SetMatrix(w.LightViewProj, toTexture * lightViewProj);
        glUniform1i(w.ShadowMap, kShadowUnit);
        glUniform1i(w.ShadowTaps, 0);
        const float texel = 1.0f / static_cast<float>(std::max(shadowMap.Size(), 1));
        glUniform2f(w.ShadowTexel, texel, texel);
        glActiveTexture(GL_TEXTURE0 + kHeightUnit);
        glBindTexture(GL_TEXTURE_2D, terrain.HeightTexture());
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(w.Heights, kHeightUnit);
        glUniform2fv(w.HeightOrigin, 1, glm::value_ptr(terrain.HeightOrigin()));
        glUniform2fv(w.HeightScale, 1, glm::value_ptr(terrain.HeightScale()));
        sea.Draw();
    } else {
        const WorldShaders::LitProgram& lit = shaders.Lit;
        lit.Program.Use();
        if (sight.Rich()) {
            // No terrain to be deep over: the low look's sea, lit by this frame's sun.
            SetMatrix(lit.ViewProj, sight.ViewProj);
            glUniform3fv(lit.LightDir, 1, glm::value_ptr(kSunDir));
            glUniform3fv(lit.LightColor, 1, glm::value_ptr(kLightColor));
            glUniform3fv(lit.Ambient, 1, glm::value_ptr(kAmbient));
            glUniform2f(lit.Fog, kRichFogStart, kRichFogEnd);
            glUniform3fv(lit.CameraPos, 1, glm::value_ptr(sight.CameraPos));
            glUniform3fv(lit.FogColor, 1, glm::value_ptr(kSkyHorizon));
            glUniform1f(lit.Time, sight.Time);
            glUniform1i(lit.Skinned, 0);
            glUniform1f(lit.Flash, 0.0f);
            glUniform1f(lit.Alpha, 1.0f);
        }
        glUniform1i(lit.Sea, 1);
        SetMatrix(lit.Model, glm::mat4(1.0f));
        sea.Draw();
        glUniform1i(lit.Sea, 0);
    }
    ++stats.DrawCalls;
    stats.Triangles += sea.IndexCount() / 3;
}

void WorldPass::DrawFaded(const Sight& sight) {
    const bool any = std::any_of(items.begin(), items.end(), [](const Item& item) { return item.Faded; });
    if (!any) return;
    MeshProgram(sight, LookShaders::ESurface::Mesh).Use();
    const MeshUniforms at = Uniforms(sight, LookShaders::ESurface::Mesh);
    // Depth first, then colour over it: a faded model shows its near surface once, not every
    // layer of itself.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    for (const Item& item : items)
        if (item.Faded) DrawItem(item, at, 1.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    BlendOver();
    glDepthMask(GL_FALSE);
    for (const Item& item : items) {
        if (!item.Faded) continue;
        DrawItem(item, at, kFadedAlpha);
        stats.DrawCalls += 2;
        ++stats.Meshes;
        ++stats.Faded;
        stats.Triangles += 2LL * (item.Mesh->Indices / 3);
    }
    glUniform1f(at.Alpha, 1.0f);
    glUniform1i(at.Skinned, 0);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

void WorldPass::DrawParticles(const Sight& sight) {
    // Every system's live particles in one instanced draw.
    particleData.clear();
    for (const ParticleSystem* system : sight.Objects.FindObjectsOfType<ParticleSystem>()) {
        if (!system->IsActiveAndEnabled()) continue;
        for (const ParticleSystem::Particle& p : system->Particles()) {
            if (!sight.ViewVolume.SphereVisible(p.Position, p.Size)) continue;
            particleData.insert(particleData.end(), {p.Position.x, p.Position.y, p.Position.z, p.Size, p.Color.r,
                                                     p.Color.g, p.Color.b, p.Color.a});
        }
    }
    if (particleData.empty()) return;
    BlendOver();
    glDepthMask(GL_FALSE);
    const WorldShaders::ParticleProgram& program = shaders.Particle;
    program.Program.Use();
    SetMatrix(program.ViewProj, sight.ViewProj);
    // Facing the camera: the quad spans the camera's right and up.
    const glm::vec3 right = glm::normalize(glm::vec3(sight.CameraWorld[0]));
    const glm::vec3 up = glm::normalize(glm::vec3(sight.CameraWorld[1]));
    glUniform3fv(program.Right, 1, glm::value_ptr(right));
    glUniform3fv(program.Up, 1, glm::value_ptr(up));
    glUniform3fv(program.CameraPos, 1, glm::value_ptr(sight.CameraPos));
    glUniform2f(program.Fog, sight.Rich() ? kRichFogStart : kFogStart, sight.Rich() ? kRichFogEnd : kFogEnd);
    glUniform3fv(program.FogColor, 1, glm::value_ptr(sight.Rich() ? kSkyHorizon : kSkyColor));
    const int count = particleQuads.Draw(particleData);
    ++stats.DrawCalls;
    stats.Triangles += 2LL * count;
    stats.Particles = count;
}

void WorldPass::EndDrawing() {
    // No depth test, depth writes on, blending off with the usual function, nothing bound.
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace sw
