// Anchor and pivot arithmetic; the same relations the templates' authors expect from a
// rect transform (offsets, anchored position and size delta describe one rectangle).
#include "platform/ui/RectMath.h"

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

}  // namespace RectMath
}  // namespace sw
