/*
 * Holds the model an object is drawn with, set either by path through the resource store or
 * directly as a loaded asset.
 */
#include "platform/world/MeshRenderer.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace sw {

void MeshRenderer::Configure(const nlohmann::json& settings) {
    meshPath = settings.value("mesh", std::string());
}

void MeshRenderer::Awake() {
    // A mesh set before Awake, even an empty one, is kept over the configured path.
    if (!loaded) SetMesh(meshPath);
}

void MeshRenderer::SetMesh(const std::string& path) {
    meshPath = path;
    loaded = true;
    mesh = nullptr;
    if (path.empty()) return;
    mesh = GetEngine().GetResources().Load<MeshAsset>(path);
    if (!mesh) Log::Error("mesh: no model at '" + path + "'");
}

void MeshRenderer::SetMesh(MeshAssetPtr value) {
    mesh = std::move(value);
    meshPath = mesh ? mesh->Path() : std::string();
    loaded = true;
}

}  // namespace sw
