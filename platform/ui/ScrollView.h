// A scrolling viewport: the element it sits on is the window, one descendant (the content,
// usually a grid that grows with its children) is larger and moves behind it. The UI tree
// clips everything below the viewport to its rectangle: painting, hit tests, the driver.
//
// Input: a drag on the viewport or anything inside it (once it has moved DragThreshold
// pixels the press is the view's and no button under it clicks), the mouse wheel, and the
// keys Up, Down, Left, Right, PageUp, PageDown, Home and End. The ends are elastic (a drag
// goes past them against growing resistance and springs back when let go) or clamped. A
// released drag keeps its speed and slows down (inertia). A scrollbar is shown along an axis
// whose content is longer than the view.
//
// Offsets are screen pixels: x is how far the content's left edge is left of the view's,
// y how far the content's top edge is above the view's (0 at the start, MaxOffset() at the
// end; outside that only while an elastic end is stretched).
#pragma once

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Color.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectMath.h"

namespace sw {

class RectTransform;

enum class EScrollMovement { Elastic, Clamped };

class ScrollView : public Component, public IPointerHandler {
public:
    Handle<RectTransform> Content;  // the moving descendant; templates name it ("content")
    bool Horizontal = false;
    bool Vertical = true;
    EScrollMovement Movement = EScrollMovement::Elastic;
    float Elasticity = 0.1f;          // seconds a stretched end takes to spring back, about
    bool Inertia = true;
    float DecelerationRate = 0.135f;  // share of its speed a released drag keeps after a second
    float WheelStep = 40;             // pixels per wheel notch
    float KeyStep = 40;               // pixels per arrow key
    float DragThreshold = 10;         // pixels a press moves before it becomes a drag
    bool ShowScrollbar = true;
    float ScrollbarWidth = 6;
    sw::Color ScrollbarColor{0.1f, 0.1f, 0.1f, 0.55f};
    sw::Color TrackColor{0, 0, 0, 0.12f};

    // Settings: "content" (a descendant's path below the view, e.g. "Content"), "horizontal",
    // "vertical", "movement" ("Elastic", "Clamped"), "elasticity", "inertia",
    // "decelerationRate", "wheelStep", "keyStep", "dragThreshold", "scrollbar",
    // "scrollbarWidth", "scrollbarColor", "trackColor".
    void Configure(const nlohmann::json& settings);

    // The content's rect transform (found by name on first use when a template named it).
    RectTransform* ContentRect() const;

    // Screen sizes of the view and of the content (after the content's grid is laid out).
    glm::vec2 ViewSize() const;
    glm::vec2 ContentSize() const;
    glm::vec2 Offset() const;
    glm::vec2 MaxOffset() const;  // 0 along an axis whose content fits the view
    // Whether the content is longer than the view along an axis this view scrolls.
    bool CanScroll() const;

    // Puts the content at `offset` (clamped to the ends) and stops any motion. Returns
    // whether it moved.
    bool SetOffset(glm::vec2 offset);
    // A mouse wheel's turn in pixels, as SDL reports it: y > 0 towards the top, x > 0
    // towards the right end. A view that scrolls only sideways takes y as sideways too.
    // Clamped to the ends; returns whether the content moved.
    bool Scroll(glm::vec2 pixels);
    // Wheel notches (Scroll of WheelStep pixels each).
    bool Wheel(glm::vec2 notches) { return Scroll(notches * WheelStep); }
    // Whether a wheel turn of this direction is this view's to take: it scrolls that way
    // (with `sidewaysFromVertical`, a view that scrolls only sideways takes a vertical turn).
    bool TakesWheel(glm::vec2 direction, bool sidewaysFromVertical = false) const;
    // A navigation key by SDL name; false for other keys or when the content did not move.
    bool ScrollKey(std::string_view key);
    // Scrolls the least distance that shows all of `child` (a descendant of the content).
    bool ScrollIntoView(const GameObject& child);

    bool IsDragging() const { return dragging; }
    glm::vec2 Velocity() const { return velocity; }

    // The scrollbars, screen pixels (y down), present while the content is longer than the
    // view along that axis.
    struct Bar {
        Rect Track;
        Rect Thumb;
    };
    std::optional<Bar> VerticalBar() const;
    std::optional<Bar> HorizontalBar() const;

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    bool ClaimsPointer(int pointerId) const override;

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    void Measure() const;  // lays out the content's own grid, so its size is current
    Rect ViewRect() const;
    Rect ContentScreenRect() const;
    // Moves the content so that Offset() reads `offset` (no clamping).
    void PlaceAt(glm::vec2 offset);
    // `raw` with each scrolling axis held to the ends: clamped, or stretched elastically.
    glm::vec2 Constrain(glm::vec2 raw) const;

    std::string contentPath;
    int pressPointer = -1;  // the pointer driving the view, -1 when none
    bool dragging = false;
    glm::vec2 pressPosition{0, 0};
    glm::vec2 startOffset{0, 0};
    glm::vec2 velocity{0, 0};
    glm::vec2 lastOffset{0, 0};
};

}  // namespace sw
