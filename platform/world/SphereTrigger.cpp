// Sphere volumes join the trigger checks while active and enabled.
#include "platform/world/SphereTrigger.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/world/TriggerSystem.h"

namespace sw {

void SphereTrigger::Configure(const nlohmann::json& settings) {
    if (auto it = settings.find("radius"); it != settings.end() && it->is_number()) SetRadius(it->get<float>());
    // The centre changes only if all three elements are numbers, so it is never half updated.
    if (auto it = settings.find("center"); it != settings.end() && it->is_array() && it->size() == 3 &&
                                           std::all_of(it->begin(), it->end(), [](const auto& v) { return v.is_number(); }))
        center = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

void SphereTrigger::SetRadius(float value) {
    // Negative, infinite and NaN values all become 0.
    radius = std::isfinite(value) ? std::max(value, 0.0f) : 0.0f;
}

glm::vec3 SphereTrigger::WorldCenter() const {
    return GetTransform().TransformPoint(center);
}

float SphereTrigger::WorldRadius() const {
    // Mirrored axes have negative scale, hence the absolute value: radius 0.5 under scale (1, -3,
    // 2) gives 1.5.
    const glm::vec3 s = glm::abs(GetTransform().LossyScale());
    return radius * std::max({s.x, s.y, s.z});
}

void SphereTrigger::OnEnable() {
    if (!system) system = Handle<TriggerSystem>(&TriggerSystem::Of(GetEngine()));
    if (auto* s = system.Get()) s->Register(*this);
}

void SphereTrigger::OnDisable() {
    if (auto* s = system.Get()) s->Unregister(*this);
    // Cleared only after Unregister, which finds the entry by this number. Register skips a volume
    // whose serial is not 0, so enabling again depends on the reset.
    serial = 0;
}

}  // namespace sw
