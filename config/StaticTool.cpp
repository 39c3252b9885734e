/*
 * Maps between world positions and ground-plane points, and searches a prop's property list.
 */
#include "config/StaticTool.h"

namespace sw::StaticTool {

pbcomm::Point GetPoint(const glm::vec3& v) {
    pbcomm::Point point;
    point.set_x(v.x);
    point.set_y(v.z);
    return point;
}

// A point carries no height, so the caller supplies it; point (3, 4) with y 1 becomes (3, 1, 4).
glm::vec3 GetVector3(const pbcomm::Point& point, float y) {
    return {point.x(), y, point.y()};
}

glm::vec2 GetVector2(const glm::vec3& v) {
    return {v.x, v.z};
}

std::optional<std::string> GetPropertyValue(const pbcfg::PropCfg& pCfg, pbcomm::EProperty ep) {
    for (const auto& item : pCfg.propertylist()) {
        if (item.property() == ep) return item.value();
    }
    return std::nullopt;
}

}  // namespace sw::StaticTool
