// Position, rotation and scale of a game object, local to its parent, and the world values
// derived from the hierarchy. Axes: +X right, +Y up, +Z forward. Euler angles are degrees,
// applied Z, then X, then Y (rotation = Ry * Rx * Rz), the convention content is written in.
#pragma once

#include "platform/core/Component.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace sw {

enum class ESpace { Self, World };

class Transform final : public Component {
public:
    glm::vec3 LocalPosition() const { return localPosition; }
    void SetLocalPosition(glm::vec3 value) { localPosition = value; }
    glm::quat LocalRotation() const { return localRotation; }
    void SetLocalRotation(glm::quat value);
    glm::vec3 LocalScale() const { return localScale; }
    void SetLocalScale(glm::vec3 value) { localScale = value; }
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(glm::vec3 degrees);

    glm::vec3 Position() const;
    void SetPosition(glm::vec3 world);
    glm::quat Rotation() const;
    void SetRotation(glm::quat world);
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(glm::vec3 degrees);
    // Scale in the world, ignoring any skew a rotated parent gives.
    glm::vec3 LossyScale() const;

    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    // Turns so that Forward() points along `direction` (ignored when zero).
    void SetForward(glm::vec3 direction, glm::vec3 worldUp = {0, 1, 0});
    // Turns so that Forward() points at `worldTarget`, keeping Up() towards `worldUp`.
    void LookAt(glm::vec3 worldTarget, glm::vec3 worldUp = {0, 1, 0});
    void LookAt(const Transform& target, glm::vec3 worldUp = {0, 1, 0}) { LookAt(target.Position(), worldUp); }

    void Translate(glm::vec3 delta, ESpace space = ESpace::Self);
    void Rotate(glm::vec3 eulerDegrees, ESpace space = ESpace::Self);

    glm::mat4 LocalToWorldMatrix() const;
    glm::mat4 WorldToLocalMatrix() const;
    glm::vec3 TransformPoint(glm::vec3 local) const;
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;
    glm::vec3 TransformDirection(glm::vec3 local) const { return Rotation() * local; }
    glm::vec3 InverseTransformDirection(glm::vec3 world) const { return glm::inverse(Rotation()) * world; }

    // The parent object's transform, or null at the root.
    Transform* Parent() const;

    // Euler conversions of the convention above.
    static glm::quat FromEuler(glm::vec3 degrees);
    static glm::vec3 ToEuler(glm::quat rotation);
    // Rotation whose forward is `direction` and whose up leans to `up`.
    static glm::quat LookRotation(glm::vec3 direction, glm::vec3 up = {0, 1, 0});

private:
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};
};

}  // namespace sw
