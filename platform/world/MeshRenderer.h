// Draws a static model (type name "MeshRenderer", setting "mesh": a path such as
// "Models/tree") at its object's world transform. The desktop renderer reads these; headless
// runs only load the model, so a missing one is found in tests.
#pragma once

#include "platform/core/Component.h"
#include "platform/world/MeshAsset.h"

#include <nlohmann/json.hpp>

#include <string>

namespace sw {

class MeshRenderer : public Component {
public:
    void Configure(const nlohmann::json& settings);

    // Loads the model at `path` ("" clears it); logs "mesh: no model at 'path'" when missing.
    void SetMesh(const std::string& path);
    void SetMesh(MeshAssetPtr mesh);
    const MeshAssetPtr& GetMesh() const { return mesh; }
    const std::string& MeshPath() const { return meshPath; }

protected:
    void Awake() override;

private:
    std::string meshPath;
    MeshAssetPtr mesh;
    bool loaded = false;
};

}  // namespace sw
