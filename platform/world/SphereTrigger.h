// A sphere trigger volume: `radius` and `center` in the object's local space, both scaled by
// the object's world scale (the radius by the largest axis). While it is active and enabled it
// takes part in the engine's trigger checks (TriggerSystem): after each fixed step every
// component of both objects hears OnTriggerEnter / OnTriggerExit for each pair of volumes on
// different objects that began or ceased to overlap. Disabling it, deactivating or destroying
// its object sends the exits of all its pairs at once.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/Component.h"

namespace sw {

class TriggerSystem;

class SphereTrigger : public Component {
public:
    // Settings: "radius" (default 0.5), "center" ([x, y, z], default origin).
    void Configure(const nlohmann::json& settings);

    float Radius() const { return radius; }
    void SetRadius(float value);
    glm::vec3 Center() const { return center; }
    // A moved centre (a tween) is re-tested at the next fixed step.
    void SetCenter(glm::vec3 value) { center = value; }

    glm::vec3 WorldCenter() const;
    float WorldRadius() const;

    // Order of registration with the trigger checks; fixes the order of the notices.
    std::uint64_t Serial() const { return serial; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class TriggerSystem;

    float radius = 0.5f;
    glm::vec3 center{0.0f};
    std::uint64_t serial = 0;  // 0 while not registered
    Handle<TriggerSystem> system;
};

}  // namespace sw
