/*
 * Measures a name by decoding its UTF-8 strictly, one code point per round of the loop, and adding
 * up the UTF-16 units each would take. IsValid then applies the length limits to that sum.
 */
#include "server/NameRule.h"

#include <cstdint>

namespace sw {

std::optional<std::size_t> NameRule::Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            return std::nullopt;
        }
        // E4 B8 alone has extra 2 and size 2, so it stops here before the loop could read past the
        // end.
        if (i + extra >= utf8.size()) {
            return std::nullopt;  // a sequence cut short by the end of the text
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // E4 B8 AD gives 4, then 0x138, then 0x4E2D, which counts one unit.
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by extra: C0 80 decodes to 0, below the 0x80 a two-byte form must reach.
        static constexpr std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return std::nullopt;
        }
        units += code >= 0x10000 ? 2 : 1;
        i += extra + 1;
    }
    return units;
}

bool NameRule::IsValid(std::string_view name) {
    const auto units = Utf16Length(name);
    return units && *units >= MinUnits && *units <= MaxUnits;
}

}  // namespace sw
