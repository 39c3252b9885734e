// The clipping rectangle of a mask.
#include "platform/ui/RectMask.h"

#include <algorithm>

namespace sw {

void RectMask::Configure(const nlohmann::json& settings) {
    auto it = settings.find("inset");
    if (it == settings.end() || !it->is_array() || it->size() != 4) return;
    for (const auto& v : *it)
        if (!v.is_number()) return;
    Left = (*it)[0].get<float>();
    Bottom = (*it)[1].get<float>();
    Right = (*it)[2].get<float>();
    Top = (*it)[3].get<float>();
}

Rect RectMask::ClipOf(const Rect& r, float scale) const {
    const float x = r.X + Left * scale;
    const float y = r.Y + Top * scale;
    return Rect{x, y, std::max(r.W - (Left + Right) * scale, 0.0f), std::max(r.H - (Top + Bottom) * scale, 0.0f)};
}

}  // namespace sw
