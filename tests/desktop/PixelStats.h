// Counts over a rectangle of a screenshot, to tell drawn glyphs from an empty or flat area.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/desktop/Screenshot.h"

namespace sw::test {

struct PixelStats {
    std::size_t Distinct = 0;       // distinct colours in the rectangle
    std::size_t Differing = 0;      // pixels whose colour is not `background`
    std::size_t Total = 0;
};

inline PixelStats Measure(const Screenshot& shot, int x, int y, int w, int h, std::uint32_t background) {
    PixelStats stats;
    std::set<std::uint32_t> colours;
    for (int py = std::max(y, 0); py < std::min(y + h, shot.Height()); ++py) {
        for (int px = std::max(x, 0); px < std::min(x + w, shot.Width()); ++px) {
            const std::uint32_t c = shot.Pixel(px, py);
            colours.insert(c);
            if (c != background) ++stats.Differing;
            ++stats.Total;
        }
    }
    stats.Distinct = colours.size();
    return stats;
}

// Moves a test's screenshot into SHOREWILD_TEST_SHOT_DIR when set (to look at it), else
// deletes it.
inline void KeepShot(const std::filesystem::path& file, const std::string& name) {
    std::error_code ec;
    if (const char* dir = std::getenv("SHOREWILD_TEST_SHOT_DIR")) {
        std::filesystem::copy_file(file, std::filesystem::path(dir) / (name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    std::filesystem::remove(file, ec);
}

}  // namespace sw::test
