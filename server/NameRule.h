// The rule for player names: 2 to 8 UTF-16 code units (a Chinese character counts one, a
// character outside the basic plane two), and valid UTF-8 on the wire.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace sw {

class NameRule {
public:
    static constexpr std::size_t MinUnits = 2;
    static constexpr std::size_t MaxUnits = 8;

    // UTF-16 code units of a UTF-8 text; nullopt when the text is not valid UTF-8 (overlong
    // forms, surrogates and values above U+10FFFF included).
    static std::optional<std::size_t> Utf16Length(std::string_view utf8);

    static bool IsValid(std::string_view name);
};

}  // namespace sw
