// Reading of template settings shared by the UI components (enumerations: UiEnum.h). A key that is absent
// leaves the field as it was; a key of the wrong shape is reported once in the log and ignored.
#pragma once

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/ui/Color.h"

namespace sw::UiJson {

bool Read(const nlohmann::json& settings, const char* key, glm::vec2& out);
bool Read(const nlohmann::json& settings, const char* key, float& out);
bool Read(const nlohmann::json& settings, const char* key, int& out);
bool Read(const nlohmann::json& settings, const char* key, bool& out);
bool Read(const nlohmann::json& settings, const char* key, std::string& out);
// A colour as a name or "#rrggbb[aa]" string, or an array of 3 or 4 numbers in 0..1.
bool Read(const nlohmann::json& settings, const char* key, Color& out);

}  // namespace sw::UiJson
