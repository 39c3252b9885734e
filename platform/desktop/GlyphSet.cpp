/*
 * Collects the characters to bake as one bit per 16-bit code point and turns the bits into range
 * pairs. Text passes through NextChar, which decodes strictly and yields U+FFFD for bad input, so
 * AddText can skip it. The add methods for text report whether a new bit was set, which lets a
 * caller avoid needless atlas rebuilds.
 */
#include "platform/desktop/GlyphSet.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace sw {

namespace {

// Decodes one UTF-8 character at `i`, advancing it; U+FFFD marks a broken sequence
// (one byte is consumed so decoding resynchronises on the next byte).
char32_t NextChar(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + extra >= text.size()) {  // cut off at the end
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // For E4 B8 AD the lead gives 4, then 4 << 6 | 0x38 = 0x138, then 0x138 << 6 | 0x2D =
        // 0x4E2D.
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 AF would be 0x2F, below the two-byte minimum 0x80), values past
    // Unicode's end and surrogates.
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return c;
}

}  // namespace

void GlyphSet::AddRanges(const std::uint16_t* ranges) {
    for (; ranges && ranges[0] != 0; ranges += 2) {
        // The counter is 32 bits wide: a 16-bit one would wrap at a range ending in 0xFFFF and
        // never stop.
        for (std::uint32_t c = ranges[0]; c <= ranges[1]; ++c) bits.set(c);
    }
}

bool GlyphSet::AddText(std::string_view utf8) {
    bool grew = false;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = NextChar(utf8, i);
        if (c == 0xFFFD || c >= kPlane || c < 0x20) continue;
        if (!bits.test(c)) {
            bits.set(c);
            grew = true;
        }
    }
    return grew;
}

bool GlyphSet::AddFolderTexts(const std::string& folder) {
    namespace fs = std::filesystem;
    bool grew = false;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        if (ext != ".txtpb" && ext != ".json" && ext != ".txt" && ext != ".csv") continue;
        std::error_code sizeError;
        // On failure file_size returns the largest value, so a file that cannot be measured is
        // skipped like one over 16 MiB.
        if (!it->is_regular_file(sizeError) || it->file_size(sizeError) > (16u << 20)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // AddText stands first so that || cannot skip it once grew is true.
        grew = AddText(text) || grew;
    }
    return grew;
}

std::vector<std::uint16_t> GlyphSet::Ranges() const {
    std::vector<std::uint16_t> ranges;
    // Starts at 1, since a 0 would end the list early. The set A, B, C, E becomes 0x41, 0x43,
    // 0x45, 0x45, 0.
    for (std::size_t c = 1; c < kPlane;) {
        if (!bits.test(c)) {
            ++c;
            continue;
        }
        std::size_t last = c;
        while (last + 1 < kPlane && bits.test(last + 1)) ++last;
        ranges.push_back(static_cast<std::uint16_t>(c));
        ranges.push_back(static_cast<std::uint16_t>(last));
        c = last + 1;
    }
    ranges.push_back(0);
    return ranges;
}

}  // namespace sw
