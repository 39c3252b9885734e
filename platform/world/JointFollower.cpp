/*
 * Places an object on a named joint of the skinned model above it, taking over the joint's
 * position and rotation but not its scale.
 */
#include "platform/world/JointFollower.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/world/SkinnedMeshRenderer.h"

#include <glm/gtc/quaternion.hpp>

namespace sw {

void JointFollower::Configure(const nlohmann::json& settings) {
    joint = settings.value("joint", std::string());
}

void JointFollower::LateUpdate() {
    if (GetEngine().IsPresented()) Follow();
}

void JointFollower::Follow() {
    GameObject* up = GetGameObject().GetParent();
    const SkinnedMeshRenderer* skin = up ? up->GetComponentInParent<SkinnedMeshRenderer>() : nullptr;
    if (!skin || !skin->GetMesh() || skin->GetMesh()->FindJoint(joint) < 0) return;
    const glm::mat4 m = skin->JointWorldMatrix(joint);
    const glm::vec3 x(m[0]), y(m[1]), z(m[2]);
    // A zero-length axis cannot be normalized and would put NaN in the rotation, so the object
    // keeps its previous placement when an axis has collapsed.
    if (glm::length(x) <= 0.0f || glm::length(y) <= 0.0f || glm::length(z) <= 0.0f) return;
    Transform& t = GetTransform();
    t.SetPosition(glm::vec3(m[3]));
    t.SetRotation(glm::quat_cast(glm::mat3(glm::normalize(x), glm::normalize(y), glm::normalize(z))));
}

}  // namespace sw
