// Keeps the scene's camera rigidly above and behind the local role: pitched 60 degrees down,
// looking along +z, `cameraHeight` above the role and `zOffset` behind it, so the line of sight
// passes through the role. Placed after every other per-frame update; no smoothing. The camera
// on the same object is told the role's place as its focus.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <nlohmann/json.hpp>

namespace sw {

class Transform;

class CameraFollower : public Component {
public:
    float cameraHeight = 40.0f;
    float zOffset = 0.0f;

    // Settings: "cameraHeight".
    void Configure(const nlohmann::json& settings);
    void SetPlayerTransform(GameObject& playerObj);
    bool IsFollowing() const { return static_cast<bool>(playerTransform); }

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    Handle<Transform> playerTransform;
};

}  // namespace sw
