/*
 * Decodes UTF-8 by hand to count or cut text. Both public functions apply the same validity rules
 * but treat bad bytes differently: Utf16Length gives up on the whole text, while CutForLabel
 * replaces one byte and goes on. The decoding is written out in both SequenceAt and Utf16Length,
 * so a change to the rules belongs in both.
 */
#include "frontend/TextLength.h"

#include <cstdint>

namespace sw {

namespace {

// Bytes of the valid UTF-8 sequence at `i`, or 0 when the bytes there are not one.
std::size_t SequenceAt(std::string_view utf8, std::size_t i) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    if (lead < 0x80) return 1;
    std::size_t extra = 0;
    std::uint32_t code = 0;
    // The smallest value that needs this many bytes. The pair C0 80 decodes to 0, below 0x80, and
    // is refused as overlong.
    std::uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // Keeps the loop below inside the text: a three-byte lead with two bytes left gives 2 <= 2 and
    // is refused.
    if (utf8.size() - i <= extra) return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<std::uint8_t>(utf8[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E5 AE 9D goes from 0x5 to 0x16E to 0x5B9D.
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return extra + 1;
}

}  // namespace

std::string CutForLabel(std::string_view utf8, std::size_t maxCharacters) {
    std::string out;
    std::size_t characters = 0;
    std::size_t i = 0;
    std::size_t keptBytes = 0;  // the output's length after maxCharacters - 1 characters
    while (i < utf8.size()) {
        // Tested only while bytes remain, so text of exactly the limit is returned whole. With a
        // limit of 4, "abcd" stays as it is and "abcde" becomes "abc...".
        if (characters == maxCharacters) {
            out.resize(keptBytes);
            out += "...";
            return out;
        }
        const std::size_t length = SequenceAt(utf8, i);
        if (length == 0) {
            out += '?';
            // Moves on by a single byte, so a broken sequence can give several question marks,
            // each counted as a character.
            ++i;
        } else {
            out.append(utf8.substr(i, length));
            i += length;
        }
        ++characters;
        if (characters + 1 == maxCharacters) keptBytes = out.size();
    }
    return out;
}

std::optional<std::size_t> Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            ++units;
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
            minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        if (n - i <= extra) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return std::nullopt;
        }
        // Values from 0x10000 up take a surrogate pair in UTF-16.
        units += code >= 0x10000 ? 2 : 1;
        i += extra + 1;
    }
    return units;
}

}  // namespace sw
