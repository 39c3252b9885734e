// Keeps its object on a joint of the skinned model above it (type name "JointFollower",
// setting "joint": a joint name such as "Hand.R"), after the frame's animation, so what hangs
// below it (a prop in hand) moves with the pose. Without the model or the joint it stays put.
// In an engine nobody watches (Engine::IsPresented) it is not moved each frame: only the
// picture shows where the hand is.
#pragma once

#include "platform/core/Component.h"

#include <nlohmann/json.hpp>

#include <string>

namespace sw {

class JointFollower : public Component {
public:
    void Configure(const nlohmann::json& settings);
    const std::string& Joint() const { return joint; }
    // Moves the object onto the joint now (LateUpdate does it every frame).
    void Follow();

protected:
    void LateUpdate() override;

private:
    std::string joint;
};

}  // namespace sw
