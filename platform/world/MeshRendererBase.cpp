#include "platform/world/MeshRendererBase.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <utility>

namespace sw {

void MeshRendererBase::Configure(const nlohmann::json& settings) {
    meshPath = settings.value("mesh", std::string());
}

void MeshRendererBase::Awake() {
    if (!loaded) SetMesh(meshPath);
}

void MeshRendererBase::SetMesh(const std::string& path) {
    meshPath = path;
    loaded = true;
    mesh = path.empty() ? nullptr : GetEngine().GetResources().Load<MeshAsset>(path);
    if (!path.empty() && !mesh) Log::Error("mesh: no model at '" + path + "'");
    OnMeshSet();
}

void MeshRendererBase::SetMesh(MeshAssetPtr value) {
    mesh = std::move(value);
    meshPath = mesh ? mesh->Path() : std::string();
    loaded = true;
    OnMeshSet();
}

void MeshRendererBase::Flash(double now, double seconds) {
    flashStart = now;
    flashEnd = now + std::max(seconds, 0.0);
}

float MeshRendererBase::FlashAmount(double now) const {
    if (now < flashStart || now >= flashEnd) return 0.0f;
    return static_cast<float>((flashEnd - now) / (flashEnd - flashStart));
}

}  // namespace sw
