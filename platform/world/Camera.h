// A perspective camera on its object: looks along the object's forward (+z), up is its +y.
// View and projection are left-handed like the world (+x to the right when looking along +z):
// clip space is OpenGL's (depth -1..1). The view is the mirror image of a right-handed one, so
// a renderer flips its front-face winding.
// The aspect comes from the screen size (Screen::Size). WorldToScreenPoint gives screen
// pixels in the UI's convention (origin bottom-left, y up, as RectTransform::SetScreenPosition
// takes them) and in z the distance in front of the camera (zero or negative behind it).
#pragma once

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/Component.h"

namespace sw {

class World;

class Camera : public Component {
public:
    float FieldOfView = 60.0f;  // vertical, degrees
    float Near = 0.3f;
    float Far = 1000.0f;
    bool Main = false;          // the scene's main camera
    // What the view is about (the local role, set by whoever steers the camera): the renderer
    // fades what stands between it and the camera. None: nothing fades.
    std::optional<glm::vec3> Focus;

    Camera();

    // Settings: "fieldOfView", "near", "far", "main".
    void Configure(const nlohmann::json& settings);

    // The active, enabled camera marked main (the first made wins), else the first active one.
    // A look-up in the engine's list of enabled cameras, not a search of the world: every new
    // entity's label asks for it, and a search per label made a large arrival quadratic.
    static Camera* FindMain(const World& world);

    float Aspect() const;
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::uint64_t made = 0;  // order of construction in the process, for "the first made wins"
};

}  // namespace sw
