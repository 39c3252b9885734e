#include "platform/desktop/WorldPass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/desktop/Frustum.h"
#include "platform/world/Camera.h"
#include "platform/world/MeshRenderer.h"
#include "platform/world/ParticleSystem.h"
#include "platform/world/SkinnedMeshRenderer.h"
#include "platform/world/TerrainComponent.h"

namespace sw {

namespace {

// The light and the air. The sun shines from the upper left, a little behind the camera (which
// looks along +z), so what faces the player is lit.
const glm::vec3 kLightDir = glm::normalize(glm::vec3(0.35f, -1.0f, 0.45f));  // the way light travels
constexpr glm::vec3 kLightColor{0.78f, 0.74f, 0.66f};
constexpr glm::vec3 kAmbient{0.42f, 0.46f, 0.52f};
constexpr glm::vec3 kSkyColor{0.66f, 0.80f, 0.90f};  // also the fog's colour
constexpr float kFogStart = 70.0f;                    // distance from the camera, world units
constexpr float kFogEnd = 240.0f;

// Blob shadows: the disc's radius relative to the mesh's footprint, and its darkness.
constexpr float kShadowScale = 0.75f;
constexpr float kShadowLift = 0.06f;  // above the ground, against depth fighting

// A pose reaches past the bind pose's box (a swung arm): skinned meshes are culled with their
// bounding sphere widened this much.
constexpr float kPoseReach = 1.5f;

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

}  // namespace

struct WorldPass::Sight {
    Sight(World& world, const Camera& camera, double time)
        : Objects(world),
          Terrain(world.FindObjectOfType<TerrainComponent>()),
          ViewProj(camera.ProjectionMatrix() * camera.ViewMatrix()),
          ViewVolume(ViewProj),
          CameraWorld(camera.GetTransform().LocalToWorldMatrix()),
          CameraPos(CameraWorld[3]),
          Time(static_cast<float>(time)) {}

    World& Objects;
    const TerrainComponent* Terrain;  // none: no ground drawn, shadows at the feet
    glm::mat4 ViewProj;
    Frustum ViewVolume;
    glm::mat4 CameraWorld;
    glm::vec3 CameraPos;
    float Time;
};

WorldPass::WorldPass(Engine& engine) : engine(engine) {}

WorldPass::~WorldPass() = default;

void WorldPass::Render(const FrameView& view) {
    stats = {};
    World& world = engine.GetWorld();
    const Camera* camera = Camera::FindMain(world);
    if (!camera || view.DrawableSize.x <= 0 || view.DrawableSize.y <= 0) return;
    meshes.BeginFrame();
    const Sight sight(world, *camera, view.Time);

    // The stages. Each sets the GL state it draws with; the order is what blending needs.
    BeginDrawing(sight);       // clear to the sky; depth on, blending off; the lit program's light and fog
    DrawTerrain(sight);        // opaque ground, chunks outside the view skipped
    DrawStaticMeshes(sight);   // MeshRenderer: one draw each
    DrawSkinnedMeshes(sight);  // SkinnedMeshRenderer, posed on the GPU; notes where each one's shadow falls
    DrawShadows(sight);        // discs blended over the ground, writing no depth
    DrawSea();                 // blended over the sea floor, writing depth so what lies under it hides
    DrawParticles(sight);      // billboards blended over everything, depth-tested, writing no depth
    EndDrawing();              // the state the UI pass expects

    meshes.EndFrame();
}

void WorldPass::BeginDrawing(const Sight& sight) {
    // The sky behind everything is the fog's colour, so the far sea fades into it.
    glClearColor(kSkyColor.r, kSkyColor.g, kSkyColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Closed low-poly models and a ground seen from above: no face culling, so a model of
    // either winding shows (the left-handed view mirrors the winding).
    glDisable(GL_CULL_FACE);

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
}

void WorldPass::DrawTerrain(const Sight& sight) {
    if (!sight.Terrain) return;
    terrain.Follow(sight.Terrain->GetHeightmap(), sight.Terrain->GetTransform().Position());
    shaders.Lit.Program.Use();
    SetMatrix(shaders.Lit.Model, glm::mat4(1.0f));  // the vertices are in world space
    for (const TerrainMesh::Chunk& chunk : terrain.Chunks()) {
        if (!sight.ViewVolume.BoxVisible(chunk.Lo, chunk.Hi)) continue;
        terrain.Draw(chunk);
        ++stats.DrawCalls;
        ++stats.TerrainChunks;
        stats.Triangles += chunk.Count / 3;
    }
}

void WorldPass::DrawStaticMeshes(const Sight& sight) {
    shaders.Lit.Program.Use();
    for (const MeshRenderer* renderer : sight.Objects.FindObjectsOfType<MeshRenderer>()) {
        const MeshAssetPtr& asset = renderer->GetMesh();
        if (!renderer->IsActiveAndEnabled() || !asset || asset->Indices().empty()) continue;
        const glm::mat4 model = renderer->GetTransform().LocalToWorldMatrix();
        const GpuMeshCache::GpuMesh& mesh = meshes.Get(asset);
        if (!sight.ViewVolume.SphereVisible(glm::vec3(model * glm::vec4(mesh.Centre, 1.0f)),
                                         mesh.Radius * MaxScale(model))) {
            ++stats.Culled;
            continue;
        }
        SetMatrix(shaders.Lit.Model, model);
        mesh.Draw();
        ++stats.DrawCalls;
        ++stats.Meshes;
        stats.Triangles += mesh.Indices / 3;
    }
}

void WorldPass::DrawSkinnedMeshes(const Sight& sight) {
    const WorldShaders::LitProgram& lit = shaders.Lit;
    lit.Program.Use();
    shadowData.clear();
    for (const SkinnedMeshRenderer* renderer : sight.Objects.FindObjectsOfType<SkinnedMeshRenderer>()) {
        const MeshAssetPtr& asset = renderer->GetMesh();
        if (!renderer->IsActiveAndEnabled() || !asset || asset->Indices().empty()) continue;
        const glm::mat4 model = renderer->GetTransform().LocalToWorldMatrix();
        const GpuMeshCache::GpuMesh& mesh = meshes.Get(asset);
        const float scale = MaxScale(model);
        const glm::vec3 foot = glm::vec3(model[3]);
        if (!sight.ViewVolume.SphereVisible(glm::vec3(model * glm::vec4(mesh.Centre, 1.0f)),
                                         mesh.Radius * scale * kPoseReach)) {
            ++stats.Culled;
            continue;
        }
        const std::vector<glm::mat4>& skin = renderer->SkinMatrices();
        const auto maxJoints = static_cast<std::size_t>(WorldShaders::MaxJoints);
        const bool skinned = !skin.empty() && skin.size() <= maxJoints;
        if (skin.size() > maxJoints && !jointLimitLogged) {
            jointLimitLogged = true;
            Log::Error("mesh '" + asset->Path() + "' has " + std::to_string(skin.size()) + " joints, more than " +
                       std::to_string(WorldShaders::MaxJoints) + ": drawn in its bind pose");
        }
        glUniform1i(lit.Skinned, skinned ? 1 : 0);
        if (skinned)
            glUniformMatrix4fv(lit.Joints, static_cast<GLsizei>(skin.size()), GL_FALSE, glm::value_ptr(skin.front()));
        SetMatrix(lit.Model, model);
        mesh.Draw();
        ++stats.DrawCalls;
        ++stats.SkinnedMeshes;
        stats.Triangles += mesh.Indices / 3;
        // Its shadow: on the ground below its feet (or at its feet without a terrain).
        const float groundY = sight.Terrain ? sight.Terrain->SampleHeight(foot.x, foot.z) : foot.y;
        shadowData.insert(shadowData.end(), {foot.x, groundY + kShadowLift, foot.z,
                                             std::max(mesh.Footprint * scale * kShadowScale, 0.3f)});
    }
    glUniform1i(lit.Skinned, 0);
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

void WorldPass::DrawSea() {
    BlendOver();
    glDepthMask(GL_TRUE);
    const WorldShaders::LitProgram& lit = shaders.Lit;
    lit.Program.Use();
    glUniform1i(lit.Sea, 1);
    SetMatrix(lit.Model, glm::mat4(1.0f));
    sea.Draw();
    ++stats.DrawCalls;
    stats.Triangles += sea.IndexCount() / 3;
    glUniform1i(lit.Sea, 0);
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
    glUniform2f(program.Fog, kFogStart, kFogEnd);
    glUniform3fv(program.FogColor, 1, glm::value_ptr(kSkyColor));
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
