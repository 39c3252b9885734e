// Screen layer settings and the reference scaling.
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/ui/RectTransform.h"
#include "platform/ui/UiJson.h"

namespace sw {

void Canvas::Configure(const nlohmann::json& settings) {
    UiJson::Read(settings, "sortingOrder", SortingOrder);
    UiJson::Read(settings, "scaleWithScreen", ScaleWithScreen);
}

float Canvas::ScaleFor(glm::vec2 screen) {
    const float shorter = std::max(std::min(screen.x, screen.y), 1.0f);
    const float reference = std::min(ReferenceSize.x, ReferenceSize.y);
    float scale = shorter / reference;
    if (screen.x >= screen.y) scale = std::min(scale, screen.x / MinLandscapeWidth);
    return scale;
}

float Canvas::ScaleFactor() const {
    return ScaleWithScreen ? ScaleFor(Screen::Size(GetEngine())) : 1.0f;
}

}  // namespace sw
