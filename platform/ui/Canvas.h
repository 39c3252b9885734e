// A screen layer: the root of a UI tree, covering the whole screen. Layers are painted in
// ascending SortingOrder (equal orders in the order the layers were made), so a higher order
// is drawn above and receives taps first.
//
// A layer that scales with the screen lays out in reference units: 1280 x 720 is the reference
// and the scale matches the screen's shorter side to the reference's (720), so a 1920 x 1080
// window draws everything 1.5 times larger, a 720 x 1280 phone at 1, and a 2560 x 1080 one at
// 1.5 with a wider layer (1707 units). A landscape screen is never narrower than
// MinLandscapeWidth units (the scale shrinks instead): a 4:3 window of 1024 x 768 lays out on
// 1240 x 930 units, so the in-room interface keeps its side-by-side shape there. Its children see
// a parent of Units(screen) units.
#pragma once

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/Component.h"

namespace sw {

class Canvas : public Component {
public:
    static constexpr glm::vec2 ReferenceSize{1280, 720};
    static constexpr float MinLandscapeWidth = 1240;

    int SortingOrder = 0;
    // Lay out in reference units scaled to the screen (false: one unit is one pixel).
    bool ScaleWithScreen = false;

    // Settings: "sortingOrder", "scaleWithScreen".
    void Configure(const nlohmann::json& settings);

    // The scale of this layer on the screen now (1 when it does not scale with the screen).
    float ScaleFactor() const;

    // Pixels per unit for a scaling layer on a screen of `screen` pixels.
    static float ScaleFor(glm::vec2 screen);
    // The size in units of a scaling layer on a screen of `screen` pixels.
    static glm::vec2 Units(glm::vec2 screen) { return screen / ScaleFor(screen); }
};

}  // namespace sw
