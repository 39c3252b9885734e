// Layout arithmetic of rect transforms, free of any object: where an element's rectangle
// lies inside its parent's, from anchors, pivot, anchored position and size delta.
//
// Layout space is y-up (raising an element adds to its y), with a parent's own space
// centred on the parent's pivot. Screen rectangles handed to backends and the driver are
// y-down with the origin at the top-left corner, in pixels.
#pragma once

#include <glm/vec2.hpp>
#include <optional>

namespace sw {

// An axis-aligned rectangle: lower-left corner (y-up spaces) or top-left (screen), and size.
struct Rect {
    float X = 0, Y = 0, W = 0, H = 0;
    bool Contains(glm::vec2 p) const { return p.x >= X && p.x <= X + W && p.y >= Y && p.y <= Y + H; }
    bool operator==(const Rect&) const = default;
};

struct RectLayout {
    glm::vec2 AnchorMin{0.5f, 0.5f};  // fractions of the parent's rectangle
    glm::vec2 AnchorMax{0.5f, 0.5f};
    glm::vec2 Pivot{0.5f, 0.5f};       // fraction of the element's own rectangle
    glm::vec2 AnchoredPosition{0, 0};  // pivot relative to the anchors' reference point
    glm::vec2 SizeDelta{100, 100};     // size beyond the anchors' span

    // Edge offsets: lower-left and upper-right corners relative to their anchors.
    glm::vec2 OffsetMin() const { return AnchoredPosition - SizeDelta * Pivot; }
    glm::vec2 OffsetMax() const { return AnchoredPosition + SizeDelta * (glm::vec2(1) - Pivot); }
    void SetOffsetMin(glm::vec2 v);  // keeps the upper-right corner where it is
    void SetOffsetMax(glm::vec2 v);  // keeps the lower-left corner where it is
};

namespace RectMath {

// The element's size inside a parent of size `parentSize`.
glm::vec2 Size(const RectLayout& layout, glm::vec2 parentSize);

// The element's pivot in the parent's pivot-centred space (the element's local position).
glm::vec2 PivotInParent(const RectLayout& layout, glm::vec2 parentSize, glm::vec2 parentPivot);

// The anchored position that puts the pivot at `local` in the parent's pivot-centred space.
glm::vec2 AnchoredFromLocal(const RectLayout& layout, glm::vec2 local, glm::vec2 parentSize,
                            glm::vec2 parentPivot);

// A y-up rectangle inside a screen of height `screenHeight`, turned into screen (y-down) form.
Rect ToScreen(const Rect& yUp, float screenHeight);

// The overlap of two rectangles of one space; of zero width or height when they do not overlap.
Rect Intersect(const Rect& a, const Rect& b);

// The part of `r` that shows through `clip`; none when nothing of it does (rectangles that
// only touch show nothing). An element of no width or height shows when it lies in the clip.
std::optional<Rect> VisiblePart(const Rect& r, const Rect& clip);

}  // namespace RectMath
}  // namespace sw
