// Clips everything below its element to the element's rectangle less `Inset`, as a scroll view
// clips its content, without scrolling or catching taps: what lies outside is not painted, hit
// or counted as shown. The world's labels' layers use one to keep off the HUD's strips.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/ui/RectMath.h"

namespace sw {

class RectMask : public Component {
public:
    // Kept clear inside the element's rectangle, in its layout units: left, bottom, right, top.
    float Left = 0, Bottom = 0, Right = 0, Top = 0;

    // Settings: "inset": [left, bottom, right, top].
    void Configure(const nlohmann::json& settings);

    // The clip for an element painted at `screenRect` (screen pixels, y down) with `scale`
    // pixels per unit.
    Rect ClipOf(const Rect& screenRect, float scale) const;
};

}  // namespace sw
