#include "platform/desktop/GpuMeshCache.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <utility>

#include <glm/geometric.hpp>

namespace sw {

namespace {

// A byte offset into the bound buffer, as GL's attribute calls take it.
const void* BufferOffset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr): GL's offset convention
}

}  // namespace

void GpuMeshCache::GpuMesh::Draw() const {
    glBindVertexArray(Vao);
    glDrawElements(GL_TRIANGLES, Indices, GL_UNSIGNED_INT, nullptr);
}

GpuMeshCache::~GpuMeshCache() {
    for (auto& [key, mesh] : meshes) Drop(mesh);
}

void GpuMeshCache::Drop(GpuMesh& mesh) {
    glDeleteVertexArrays(1, &mesh.Vao);
    glDeleteBuffers(1, &mesh.Vbo);
    glDeleteBuffers(1, &mesh.Ebo);
}

const GpuMeshCache::GpuMesh& GpuMeshCache::Get(const MeshAssetPtr& asset) {
    auto found = meshes.find(asset.get());
    if (found != meshes.end()) {
        found->second.LastFrame = frame;
        return found->second;
    }
    GpuMesh mesh;
    mesh.Asset = asset;
    mesh.LastFrame = frame;
    mesh.Indices = static_cast<int>(asset->Indices().size());
    const glm::vec3 lo = asset->BoundsMin(), hi = asset->BoundsMax();
    mesh.Centre = (lo + hi) * 0.5f;
    mesh.Radius = glm::length(hi - lo) * 0.5f;
    mesh.Footprint = 0.5f * std::max(hi.x - lo.x, hi.z - lo.z);
    glGenVertexArrays(1, &mesh.Vao);
    glGenBuffers(1, &mesh.Vbo);
    glGenBuffers(1, &mesh.Ebo);
    glBindVertexArray(mesh.Vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.Vbo);
    const auto& vertices = asset->Vertices();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.Ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(asset->Indices().size() * sizeof(std::uint32_t)),
                 asset->Indices().data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(MeshVertex, Position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(MeshVertex, Normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(MeshVertex, Color)));
    // Joint indices stay integers in the shader.
    glEnableVertexAttribArray(3);
    glVertexAttribIPointer(3, 4, GL_UNSIGNED_SHORT, stride, BufferOffset(offsetof(MeshVertex, Joints)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(MeshVertex, Weights)));
    glBindVertexArray(0);
    return meshes.emplace(asset.get(), std::move(mesh)).first->second;
}

void GpuMeshCache::EndFrame() {
    if (frame % EvictEveryFrames != 0) return;
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (frame - it->second.LastFrame > EvictAfterFrames) {
            Drop(it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace sw
