// Anchor and pivot arithmetic; the same relations the templates' authors expect from a
// rect transform (offsets, anchored position and size delta describe one rectangle).
#include "platform/ui/RectMath.h"

#include <algorithm>

namespace sw {

void RectLayout::SetOffsetMin(glm::vec2 v) {
    glm::vec2 max = OffsetMax();
    SizeDelta = max - v;
    AnchoredPosition = v + SizeDelta * Pivot;
}

void RectLayout::SetOffsetMax(glm::vec2 v) {
    glm::vec2 min = OffsetMin();
    SizeDelta = v - min;
    AnchoredPosition = min + SizeDelta * Pivot;
}

namespace RectMath {

glm::vec2 Size(const RectLayout& layout, glm::vec2 parentSize) {
    return (layout.AnchorMax - layout.AnchorMin) * parentSize + layout.SizeDelta;
}

// The anchors' reference point: the point between the anchor corners at the pivot's fraction.
static glm::vec2 AnchorReference(const RectLayout& layout, glm::vec2 parentSize, glm::vec2 parentPivot) {
    glm::vec2 parentMin = -parentPivot * parentSize;
    glm::vec2 anchorMin = parentMin + layout.AnchorMin * parentSize;
    glm::vec2 anchorMax = parentMin + layout.AnchorMax * parentSize;
    return anchorMin + (anchorMax - anchorMin) * layout.Pivot;
}

glm::vec2 PivotInParent(const RectLayout& layout, glm::vec2 parentSize, glm::vec2 parentPivot) {
    return AnchorReference(layout, parentSize, parentPivot) + layout.AnchoredPosition;
}

glm::vec2 AnchoredFromLocal(const RectLayout& layout, glm::vec2 local, glm::vec2 parentSize,
                            glm::vec2 parentPivot) {
    return local - AnchorReference(layout, parentSize, parentPivot);
}

Rect ToScreen(const Rect& yUp, float screenHeight) {
    return Rect{yUp.X, screenHeight - (yUp.Y + yUp.H), yUp.W, yUp.H};
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
    const float x1 = std::min(a.X + a.W, b.X + b.W), y1 = std::min(a.Y + a.H, b.Y + b.H);
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

std::optional<Rect> VisiblePart(const Rect& r, const Rect& clip) {
    if (clip.W <= 0 || clip.H <= 0) return std::nullopt;
    const float x0 = std::max(r.X, clip.X), y0 = std::max(r.Y, clip.Y);
    const float x1 = std::min(r.X + r.W, clip.X + clip.W), y1 = std::min(r.Y + r.H, clip.Y + clip.H);
    if (x1 < x0 || y1 < y0) return std::nullopt;
    // Touching edges: an element with a width (or height) needs some of it inside.
    if ((x1 == x0 && r.W > 0) || (y1 == y0 && r.H > 0)) return std::nullopt;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace RectMath
}  // namespace sw
