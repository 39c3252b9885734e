// Perspective projection and the world-to-screen mapping the overhead labels use.
#include "platform/world/Camera.h"

#include <algorithm>
#include <atomic>
#include <vector>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/core/EngineServices.h"
#include "platform/ui/RectTransform.h"

namespace sw {

void Camera::Configure(const nlohmann::json& settings) {
    auto number = [&](const char* key, float& out) {
        if (auto it = settings.find(key); it != settings.end() && it->is_number()) out = it->get<float>();
    };
    number("fieldOfView", FieldOfView);
    number("near", Near);
    number("far", Far);
    if (auto it = settings.find("main"); it != settings.end() && it->is_boolean()) Main = it->get<bool>();
}

namespace {

// The engine's enabled cameras (enabled and on an active object), first made first.
struct EnabledCameras {
    std::vector<Handle<Camera>> List;
};

std::atomic<std::uint64_t> cameraOrder{0};

}  // namespace

Camera::Camera() : made(cameraOrder.fetch_add(1, std::memory_order_relaxed)) {}

void Camera::OnEnable() {
    auto& cameras = GetEngine().Services().Get<EnabledCameras>().List;
    std::erase_if(cameras, [this](const Handle<Camera>& c) { return !c || c.Get() == this; });
    const auto place = std::find_if(cameras.begin(), cameras.end(),
                                    [this](const Handle<Camera>& c) { return c.Get()->made > made; });
    cameras.insert(place, Handle<Camera>(this));
}

void Camera::OnDisable() {
    if (auto* cameras = GetEngine().Services().Find<EnabledCameras>())
        std::erase_if(cameras->List, [this](const Handle<Camera>& c) { return !c || c.Get() == this; });
}

Camera* Camera::FindMain(const World& world) {
    const auto* cameras = world.GetEngine().Services().Find<EnabledCameras>();
    if (!cameras) return nullptr;
    Camera* first = nullptr;
    for (const Handle<Camera>& handle : cameras->List) {
        Camera* camera = handle.Get();
        if (!camera || !camera->IsActiveAndEnabled()) continue;
        if (camera->Main) return camera;
        if (!first) first = camera;
    }
    return first;
}

float Camera::Aspect() const {
    const glm::vec2 size = Screen::Size(GetEngine());
    return size.y > 0.0f ? size.x / size.y : 1.0f;
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    const glm::vec3 eye = t.Position();
    // The world is left-handed: looking along +z with +y up, +x is to the right (an object
    // with yaw 90 faces +x, to the right of a camera looking along +z). So the view space is
    // left-handed too, +z in front of the camera.
    return glm::lookAtLH(eye, eye + t.Forward(), t.Up());
}

glm::mat4 Camera::ProjectionMatrix() const {
    const float fov = std::clamp(FieldOfView, 1.0f, 179.0f);
    const float nearPlane = std::max(Near, 1e-4f);
    const float farPlane = std::max(Far, nearPlane * 1.001f);
    return glm::perspectiveLH_NO(glm::radians(fov), Aspect(), nearPlane, farPlane);
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    const glm::vec4 view = ViewMatrix() * glm::vec4(world, 1.0f);
    const float depth = view.z;  // distance in front along the line of sight
    const glm::vec4 clip = ProjectionMatrix() * view;
    const glm::vec2 size = Screen::Size(GetEngine());
    // Behind the camera the perspective divide mirrors the point through the centre; callers
    // tell by z <= 0. A point in the camera's plane (w = 0) is kept finite.
    const float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
    const glm::vec2 ndc{clip.x / w, clip.y / w};
    return {(ndc.x * 0.5f + 0.5f) * size.x, (ndc.y * 0.5f + 0.5f) * size.y, depth};
}

}  // namespace sw
