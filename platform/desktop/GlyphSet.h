// The characters the font atlas must hold: a base range set (the common simplified Chinese
// set) plus every character of the texts the game shows, gathered as they appear. Turned
// into the zero-terminated range list Dear ImGui bakes from.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

class GlyphSet {
public:
    // Adds the characters of a zero-terminated list of inclusive [first, last] pairs.
    void AddRanges(const std::uint16_t* ranges);
    // Adds every character of a UTF-8 text; broken sequences are skipped. True when the set
    // grew (the atlas then needs rebuilding). Characters beyond the 16-bit plane are not
    // kept: the atlas cannot index them.
    bool AddText(std::string_view utf8);
    // Adds the characters of the content's text files (.txtpb, .json, .txt, .csv) under a
    // folder, so the atlas holds the content's strings before they are first shown.
    bool AddFolderTexts(const std::string& folder);

    bool Contains(char32_t c) const { return c < kPlane && bits.test(c); }
    std::size_t Size() const { return bits.count(); }

    // Inclusive [first, last] pairs of the set, followed by a 0.
    std::vector<std::uint16_t> Ranges() const;

private:
    static constexpr std::size_t kPlane = 0x10000;
    std::bitset<kPlane> bits;
};

}  // namespace sw
