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

// The smallest rectangle holding every pixel that is not `background` (W = 0 when none).
struct InkBox {
    int X = 0, Y = 0, W = 0, H = 0;
};
inline InkBox FindInk(const Screenshot& shot, std::uint32_t background) {
    int x0 = shot.Width(), y0 = shot.Height(), x1 = -1, y1 = -1;
    for (int y = 0; y < shot.Height(); ++y) {
        for (int x = 0; x < shot.Width(); ++x) {
            if (shot.Pixel(x, y) == background) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Writes a test's screenshot into SHOREWILD_TEST_SHOT_DIR when set, to look at it.
inline void KeepShot(const Screenshot& shot, const std::string& name) {
    std::string error;
    if (const char* dir = std::getenv("SHOREWILD_TEST_SHOT_DIR")) {
        shot.SavePng((std::filesystem::path(dir) / (name + ".png")).string(), error);
    }
}

// Moves a saved screenshot into SHOREWILD_TEST_SHOT_DIR when set, else deletes it.
inline void KeepShot(const std::filesystem::path& file, const std::string& name) {
    std::error_code ec;
    if (const char* dir = std::getenv("SHOREWILD_TEST_SHOT_DIR")) {
        std::filesystem::copy_file(file, std::filesystem::path(dir) / (name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    std::filesystem::remove(file, ec);
}

}  // namespace sw::test
