#include "platform/desktop/WorldPass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/desktop/Frustum.h"
#include "platform/desktop/GpuMeshCache.h"
#include "platform/desktop/SeaMesh.h"
#include "platform/desktop/TerrainMesh.h"
#include "platform/desktop/WorldShaders.h"
#include "platform/world/Camera.h"
#include "platform/world/MeshAsset.h"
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

// A byte offset into the bound buffer, as GL's attribute and index calls take it.
const void* BufferOffset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr): GL's offset convention
}

float MaxScale(const glm::mat4& m) {
    return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

}  // namespace

struct WorldPass::Gl {
    WorldShaders shaders;

    TerrainMesh terrain;
    SeaMesh sea;

    GpuMeshCache meshes;

    GLuint quadVbo = 0;  // the corners (-1..1) of one quad, as a triangle strip
    GLuint shadowVao = 0, shadowInstances = 0;
    GLuint particleVao = 0, particleInstances = 0;
    std::vector<float> shadowData, particleData;
    bool jointLimitLogged = false;

    Gl() {
        const std::array<float, 8> corners{-1, -1, 1, -1, -1, 1, 1, 1};
        glGenBuffers(1, &quadVbo);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners.data(), GL_STATIC_DRAW);

        glGenBuffers(1, &shadowInstances);
        glGenVertexArrays(1, &shadowVao);
        glBindVertexArray(shadowVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, shadowInstances);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
        glVertexAttribDivisor(1, 1);

        glGenBuffers(1, &particleInstances);
        glGenVertexArrays(1, &particleVao);
        glBindVertexArray(particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, particleInstances);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
        glVertexAttribDivisor(1, 1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                              BufferOffset(4 * sizeof(float)));
        glVertexAttribDivisor(2, 1);
        glBindVertexArray(0);
    }

    ~Gl() {
        const std::array<GLuint, 3> buffers{quadVbo, shadowInstances, particleInstances};
        glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        const std::array<GLuint, 2> arrays{shadowVao, particleVao};
        glDeleteVertexArrays(static_cast<GLsizei>(arrays.size()), arrays.data());
    }

};

WorldPass::WorldPass(Engine& engine) : engine(engine), gl(std::make_unique<Gl>()) {}

WorldPass::~WorldPass() = default;

void WorldPass::Render(const FrameView& view) {
    stats = {};
    World& world = engine.GetWorld();
    const Camera* camera = Camera::FindMain(world);
    if (!camera || view.DrawableSize.x <= 0 || view.DrawableSize.y <= 0) return;
    Gl& g = *gl;
    g.meshes.BeginFrame();

    const glm::mat4 viewMatrix = camera->ViewMatrix();
    const glm::mat4 viewProj = camera->ProjectionMatrix() * viewMatrix;
    const Frustum frustum(viewProj);
    const glm::mat4 cameraWorld = camera->GetTransform().LocalToWorldMatrix();
    const glm::vec3 cameraPos = glm::vec3(cameraWorld[3]);
    const float time = static_cast<float>(view.Time);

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

    g.shaders.Lit.Program.Use();
    glUniformMatrix4fv(g.shaders.Lit.ViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(g.shaders.Lit.LightDir, 1, glm::value_ptr(kLightDir));
    glUniform3fv(g.shaders.Lit.LightColor, 1, glm::value_ptr(kLightColor));
    glUniform3fv(g.shaders.Lit.Ambient, 1, glm::value_ptr(kAmbient));
    glUniform2f(g.shaders.Lit.Fog, kFogStart, kFogEnd);
    glUniform3fv(g.shaders.Lit.CameraPos, 1, glm::value_ptr(cameraPos));
    glUniform3fv(g.shaders.Lit.FogColor, 1, glm::value_ptr(kSkyColor));
    glUniform1f(g.shaders.Lit.Time, time);
    glUniform1i(g.shaders.Lit.Sea, 0);
    glUniform1i(g.shaders.Lit.Skinned, 0);
    const glm::mat4 identity(1.0f);
    glUniformMatrix4fv(g.shaders.Lit.Model, 1, GL_FALSE, glm::value_ptr(identity));

    // 1. Terrain.
    if (const TerrainComponent* terrain = world.FindObjectOfType<TerrainComponent>()) {
        g.terrain.Follow(terrain->GetHeightmap(), terrain->GetTransform().Position());
        for (const TerrainMesh::Chunk& chunk : g.terrain.Chunks()) {
            if (!frustum.BoxVisible(chunk.Lo, chunk.Hi)) continue;
            g.terrain.Draw(chunk);
            ++stats.DrawCalls;
            ++stats.TerrainChunks;
            stats.Triangles += chunk.Count / 3;
        }
    }

    // 2. Meshes: static ones, then skinned ones with their joint matrices.
    g.shadowData.clear();
    for (const MeshRenderer* renderer : world.FindObjectsOfType<MeshRenderer>()) {
        const MeshAssetPtr& asset = renderer->GetMesh();
        if (!renderer->IsActiveAndEnabled() || !asset || asset->Indices().empty()) continue;
        const glm::mat4 model = renderer->GetTransform().LocalToWorldMatrix();
        const GpuMeshCache::GpuMesh& mesh = g.meshes.Get(asset);
        if (!frustum.SphereVisible(glm::vec3(model * glm::vec4(mesh.Centre, 1.0f)), mesh.Radius * MaxScale(model))) {
            ++stats.Culled;
            continue;
        }
        glUniformMatrix4fv(g.shaders.Lit.Model, 1, GL_FALSE, glm::value_ptr(model));
        mesh.Draw();
        ++stats.DrawCalls;
        ++stats.Meshes;
        stats.Triangles += mesh.Indices / 3;
    }
    const TerrainComponent* ground = world.FindObjectOfType<TerrainComponent>();
    for (const SkinnedMeshRenderer* renderer : world.FindObjectsOfType<SkinnedMeshRenderer>()) {
        const MeshAssetPtr& asset = renderer->GetMesh();
        if (!renderer->IsActiveAndEnabled() || !asset || asset->Indices().empty()) continue;
        const glm::mat4 model = renderer->GetTransform().LocalToWorldMatrix();
        const GpuMeshCache::GpuMesh& mesh = g.meshes.Get(asset);
        const float scale = MaxScale(model);
        const glm::vec3 foot = glm::vec3(model[3]);
        // A pose reaches past the bind pose's box (a swung arm): a wider sphere for the test.
        if (!frustum.SphereVisible(glm::vec3(model * glm::vec4(mesh.Centre, 1.0f)), mesh.Radius * scale * 1.5f)) {
            ++stats.Culled;
            continue;
        }
        const std::vector<glm::mat4>& skin = renderer->SkinMatrices();
        const bool skinned = !skin.empty() && skin.size() <= static_cast<std::size_t>(WorldShaders::MaxJoints);
        if (skin.size() > static_cast<std::size_t>(WorldShaders::MaxJoints) && !g.jointLimitLogged) {
            g.jointLimitLogged = true;
            Log::Error("mesh '" + asset->Path() + "' has " + std::to_string(skin.size()) + " joints, more than " +
                       std::to_string(WorldShaders::MaxJoints) + ": drawn in its bind pose");
        }
        glUniform1i(g.shaders.Lit.Skinned, skinned ? 1 : 0);
        if (skinned)
            glUniformMatrix4fv(g.shaders.Lit.Joints, static_cast<GLsizei>(skin.size()), GL_FALSE, glm::value_ptr(skin.front()));
        glUniformMatrix4fv(g.shaders.Lit.Model, 1, GL_FALSE, glm::value_ptr(model));
        mesh.Draw();
        ++stats.DrawCalls;
        ++stats.SkinnedMeshes;
        stats.Triangles += mesh.Indices / 3;
        // Its shadow: on the ground below its feet (or at its feet without a terrain).
        const float groundY = ground ? ground->SampleHeight(foot.x, foot.z) : foot.y;
        g.shadowData.insert(g.shadowData.end(),
                            {foot.x, groundY + kShadowLift, foot.z, std::max(mesh.Footprint * scale * kShadowScale, 0.3f)});
    }
    glUniform1i(g.shaders.Lit.Skinned, 0);

    // 3. Blob shadows, blended over the ground without writing depth.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    if (!g.shadowData.empty()) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
        g.shaders.Shadow.Program.Use();
        glUniformMatrix4fv(g.shaders.Shadow.ViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glBindBuffer(GL_ARRAY_BUFFER, g.shadowInstances);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.shadowData.size() * sizeof(float)), g.shadowData.data(),
                     GL_STREAM_DRAW);
        glBindVertexArray(g.shadowVao);
        const auto count = static_cast<GLsizei>(g.shadowData.size() / 4);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
        ++stats.DrawCalls;
        stats.Triangles += 2LL * count;
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // 4. The sea, over the sea floor, writing depth so particles behind its surface hide.
    glDepthMask(GL_TRUE);
    g.shaders.Lit.Program.Use();
    glUniform1i(g.shaders.Lit.Sea, 1);
    glUniformMatrix4fv(g.shaders.Lit.Model, 1, GL_FALSE, glm::value_ptr(identity));
    g.sea.Draw();
    ++stats.DrawCalls;
    stats.Triangles += g.sea.IndexCount() / 3;
    glUniform1i(g.shaders.Lit.Sea, 0);

    // 5. Particles as billboards facing the camera, one instanced draw for every system.
    g.particleData.clear();
    for (const ParticleSystem* system : world.FindObjectsOfType<ParticleSystem>()) {
        if (!system->IsActiveAndEnabled()) continue;
        for (const ParticleSystem::Particle& p : system->Particles()) {
            if (!frustum.SphereVisible(p.Position, p.Size)) continue;
            g.particleData.insert(g.particleData.end(), {p.Position.x, p.Position.y, p.Position.z, p.Size, p.Color.r,
                                                         p.Color.g, p.Color.b, p.Color.a});
        }
    }
    if (!g.particleData.empty()) {
        glDepthMask(GL_FALSE);
        g.shaders.Particle.Program.Use();
        glUniformMatrix4fv(g.shaders.Particle.ViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        const glm::vec3 right = glm::normalize(glm::vec3(cameraWorld[0]));
        const glm::vec3 up = glm::normalize(glm::vec3(cameraWorld[1]));
        glUniform3fv(g.shaders.Particle.Right, 1, glm::value_ptr(right));
        glUniform3fv(g.shaders.Particle.Up, 1, glm::value_ptr(up));
        glUniform3fv(g.shaders.Particle.CameraPos, 1, glm::value_ptr(cameraPos));
        glUniform2f(g.shaders.Particle.Fog, kFogStart, kFogEnd);
        glUniform3fv(g.shaders.Particle.FogColor, 1, glm::value_ptr(kSkyColor));
        glBindBuffer(GL_ARRAY_BUFFER, g.particleInstances);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.particleData.size() * sizeof(float)),
                     g.particleData.data(), GL_STREAM_DRAW);
        glBindVertexArray(g.particleVao);
        const auto count = static_cast<GLsizei>(g.particleData.size() / 8);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
        ++stats.DrawCalls;
        stats.Triangles += 2LL * count;
        stats.Particles = count;
    }

    // Leave the state the UI pass expects: no depth test, depth writes on, nothing bound.
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(0);
    glUseProgram(0);
    g.meshes.EndFrame();
}

}  // namespace sw
