// What MeshRenderer and SkinnedMeshRenderer share: the model they draw, named by the template's
// "mesh" setting (a path such as "Models/tree") and loaded through the resource store when the
// object wakes, or set later by path or as an asset. A path with no model behind it is logged
// ("mesh: no model at 'path'") and leaves none, so headless runs and tests find it too.
// Not a component type of its own: the renderers derive from it and stay distinct types, so a
// search for one never finds the other.
#pragma once

#include "platform/core/Component.h"
#include "platform/world/MeshAsset.h"

#include <nlohmann/json.hpp>

#include <string>

namespace sw {

class MeshRendererBase : public Component {
public:
    void Configure(const nlohmann::json& settings);

    // Loads the model at `path` ("" clears it).
    void SetMesh(const std::string& path);
    void SetMesh(MeshAssetPtr mesh);
    const MeshAssetPtr& GetMesh() const { return mesh; }
    const std::string& MeshPath() const { return meshPath; }

    // A hit shows as a short bright flash: `Flash` starts one at the frame clock's `now` lasting
    // `seconds`; FlashAmount is 1 as it starts, falling to 0 at its end (0 when none runs).
    void Flash(double now, double seconds = FlashSeconds);
    float FlashAmount(double now) const;
    static constexpr double FlashSeconds = 0.25;

protected:
    MeshRendererBase() = default;
    void Awake() override;
    // Called at the end of every SetMesh, changed or not (a skinned renderer drops its pose's
    // matrices).
    virtual void OnMeshSet() {}

private:
    std::string meshPath;
    MeshAssetPtr mesh;
    bool loaded = false;
    double flashStart = 0, flashEnd = 0;  // SetMesh ran, so Awake does not load the configured path over it
};

}  // namespace sw
