// Length of player-entered text as the server counts it: UTF-16 code units, so one unit per
// Chinese character and two per character outside the basic plane (emoji).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

// UTF-16 length of UTF-8 text; none when the bytes are not valid UTF-8 (a stray continuation
// byte, a truncated sequence, an overlong form, a surrogate or a value above U+10FFFF).
std::optional<std::size_t> Utf16Length(std::string_view utf8);

// Text from outside cut for a label of `maxCharacters` characters: longer text keeps its first
// maxCharacters - 1 characters and ends with "..."; bytes that are not valid UTF-8 become "?".
std::string CutForLabel(std::string_view utf8, std::size_t maxCharacters);

}  // namespace sw
