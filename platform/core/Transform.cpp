/*
 * Stores only local values and derives the world ones on demand by recursing through the parents
 * up to the root. Nothing is cached, so a change to an ancestor shows at the next read, and each
 * world read costs a walk whose length is the depth of the object. World setters work backwards:
 * they convert the wanted world value into the parent's space and store the result as local.
 * Stored rotations are normalized on the way in, because repeated products would otherwise drift
 * from unit length.
 */
#include "platform/core/Transform.h"

#include "platform/core/GameObject.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace sw {

void Transform::SetLocalRotation(glm::quat value) { localRotation = glm::normalize(value); }

glm::vec3 Transform::LocalEulerAngles() const { return ToEuler(localRotation); }

void Transform::SetLocalEulerAngles(glm::vec3 degrees) { localRotation = FromEuler(degrees); }

Transform* Transform::Parent() const {
    GameObject* parent = GetGameObject().GetParent();
    return parent ? &parent->GetTransform() : nullptr;
}

glm::vec3 Transform::Position() const {
    Transform* parent = Parent();
    if (!parent) return localPosition;
    return glm::vec3(parent->LocalToWorldMatrix() * glm::vec4(localPosition, 1.0f));
}

// The parent's matrix can be inverted only while no scale from the parent up to the root has a
// zero axis.
void Transform::SetPosition(glm::vec3 world) {
    Transform* parent = Parent();
    localPosition = parent ? glm::vec3(parent->WorldToLocalMatrix() * glm::vec4(world, 1.0f)) : world;
}

glm::quat Transform::Rotation() const {
    Transform* parent = Parent();
    return parent ? glm::normalize(parent->Rotation() * localRotation) : localRotation;
}

void Transform::SetRotation(glm::quat world) {
    Transform* parent = Parent();
    // Solves world = parent * local for local, hence the parent's inverse on the left.
    localRotation = glm::normalize(parent ? glm::inverse(parent->Rotation()) * world : world);
}

glm::vec3 Transform::EulerAngles() const { return ToEuler(Rotation()); }

void Transform::SetEulerAngles(glm::vec3 degrees) { SetRotation(FromEuler(degrees)); }

glm::vec3 Transform::LossyScale() const {
    Transform* parent = Parent();
    return parent ? parent->LossyScale() * localScale : localScale;
}

void Transform::SetForward(glm::vec3 direction, glm::vec3 worldUp) {
    // Lengths below about 1e-6 are ignored, because LookRotation normalizes the direction without
    // a check of its own.
    if (glm::dot(direction, direction) < 1e-12f) return;
    SetRotation(LookRotation(direction, worldUp));
}

void Transform::LookAt(glm::vec3 worldTarget, glm::vec3 worldUp) { SetForward(worldTarget - Position(), worldUp); }

// In Self space the delta is turned but not scaled: at a yaw of 90 degrees, (0, 0, 1) moves the
// object one world unit along +X.
void Transform::Translate(glm::vec3 delta, ESpace space) {
    SetPosition(Position() + (space == ESpace::Self ? Rotation() * delta : delta));
}

void Transform::Rotate(glm::vec3 eulerDegrees, ESpace space) {
    const glm::quat turn = FromEuler(eulerDegrees);
    // A turn multiplied on the right acts about the object's own axes, one on the left about the
    // world's.
    if (space == ESpace::Self)
        localRotation = glm::normalize(localRotation * turn);
    else
        SetRotation(turn * Rotation());
}

glm::mat4 Transform::LocalToWorldMatrix() const {
    // Read from right to left: a point is scaled, then rotated, then moved, and only then passed
    // to the parent's matrix.
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                      glm::scale(glm::mat4(1.0f), localScale);
    Transform* parent = Parent();
    return parent ? parent->LocalToWorldMatrix() * local : local;
}

glm::mat4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(world, 1.0f));
}

glm::quat Transform::FromEuler(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

glm::vec3 Transform::ToEuler(glm::quat rotation) {
    // m[c][r] is row r, column c of R = Ry * Rx * Rz.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    const float sinX = -m[2][1];
    float x, y, z;
    // Within about 0.26 degrees of vertical the cosine of the pitch is near zero, so yaw and roll
    // can no longer be told apart by the two atan2 calls.
    if (std::abs(sinX) < 0.99999f) {
        x = std::asin(sinX);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: fold the roll into the yaw.
        x = sinX > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    glm::vec3 degrees = glm::degrees(glm::vec3(x, y, z));
    // Negative angles are moved up a full turn, so a pitch of -30 reads back as 330.
    for (int i = 0; i < 3; ++i)
        if (degrees[i] < 0.0f) degrees[i] += 360.0f;
    return degrees;
}

glm::quat Transform::LookRotation(glm::vec3 direction, glm::vec3 up) {
    const glm::vec3 forward = glm::normalize(direction);
    glm::vec3 right = glm::cross(up, forward);
    if (glm::dot(right, right) < 1e-12f) {
        // Up is parallel to the direction: any right angle will do; keep it stable.
        right = glm::cross(glm::vec3(0, 0, 1), forward);
        if (glm::dot(right, right) < 1e-12f) right = glm::cross(glm::vec3(1, 0, 0), forward);
    }
    right = glm::normalize(right);
    const glm::vec3 trueUp = glm::cross(forward, right);
    return glm::normalize(glm::quat_cast(glm::mat3(right, trueUp, forward)));
}

}  // namespace sw
