// Reading of enumeration settings by name for the UI components' templates.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Log.h"
#include "platform/ui/UiJson.h"

namespace sw::UiJson {

// Reads an enumeration setting by name; unknown names are reported and ignored.
template <class E, std::size_t N>
void ReadEnum(const nlohmann::json& settings, const char* key,
              const std::array<std::pair<std::string_view, E>, N>& names, E& out) {
    std::string name;
    if (!UiJson::Read(settings, key, name)) return;
    for (const auto& [n, value] : names)
        if (n == name) {
            out = value;
            return;
        }
    Log::Error(std::string("UI template: unknown ") + key + " '" + name + "'");
}

}  // namespace sw::UiJson
