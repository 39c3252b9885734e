#include "world/CameraFollower.h"

#include "platform/core/GameObject.h"
#include "platform/world/Camera.h"

#include <cmath>
#include <numbers>

namespace sw {

void CameraFollower::Configure(const nlohmann::json& settings) {
    cameraHeight = settings.value("cameraHeight", cameraHeight);
}

void CameraFollower::Awake() {
    Transform& self = GetTransform();
    glm::vec3 at = self.Position();
    self.SetPosition({at.x, cameraHeight, at.z});
    // Needs the height set just above: at 40 the offset is 40 times the tangent of 30 degrees,
    // about 23.1.
    zOffset = std::tan(30.0f * std::numbers::pi_v<float> / 180.0f) * self.Position().y;
    self.SetEulerAngles({60.0f, 0.0f, 0.0f});
}

void CameraFollower::SetPlayerTransform(GameObject& playerObj) {
    playerTransform = Handle<Transform>(playerObj.GetTransform());
    glm::vec3 role = playerObj.GetTransform().Position();
    GetTransform().SetPosition({role.x, cameraHeight, role.z});
}

void CameraFollower::LateUpdate() {
    Transform* role = playerTransform.Get();
    if (!role) return;
    glm::vec3 at = role->Position();
    GetTransform().SetPosition({at.x, at.y + cameraHeight, at.z - zOffset});
    // The renderer fades what stands between the camera and the role.
    if (Camera* camera = GetComponent<Camera>()) camera->Focus = at;
}

}  // namespace sw
