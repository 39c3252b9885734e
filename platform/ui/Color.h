// RGBA colour with float channels in [0, 1], and the named colours rich text accepts.
#pragma once

#include <optional>
#include <string_view>

namespace sw {

struct Color {
    float R = 1, G = 1, B = 1, A = 1;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    bool operator==(const Color&) const = default;
};

// "red", "#f00", "#ff0000" or "#ff000080" (case-insensitive); none for anything else.
std::optional<Color> ParseColor(std::string_view text);

}  // namespace sw
