// Conversions between the wire's ground-plane points (X = world x, Y = world z) and world
// positions (y is the height), and the property lookup of a prop record.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>

#include "PbCfg.pb.h"
#include "pbcomm.pb.h"

namespace sw::StaticTool {

pbcomm::Point GetPoint(const glm::vec3& v);
glm::vec3 GetVector3(const pbcomm::Point& point, float y);
glm::vec2 GetVector2(const glm::vec3& v);
// The Value of the first entry of pCfg.PropertyList whose Property is `ep`, in list order.
std::optional<std::string> GetPropertyValue(const pbcfg::PropCfg& pCfg, pbcomm::EProperty ep);

}  // namespace sw::StaticTool
