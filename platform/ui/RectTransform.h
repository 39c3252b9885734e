// Where a UI element sits: anchors in its parent's rect, pivot, anchored position and size
// delta; its Transform's local scale scales it about the pivot (the Transform's position is
// not read by the UI). The parent is the parent object's rect; a Canvas covers the whole
// screen (Screen size).
#pragma once

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/ui/RectMath.h"

namespace sw {

class RectTransform : public Component {
public:
    RectLayout Layout;

    // Template settings: "anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta"
    // (pairs), or "offsetMin"/"offsetMax" applied after them.
    void Configure(const nlohmann::json& settings);

    // Edge offsets (see RectLayout).
    glm::vec2 OffsetMin() const { return Layout.OffsetMin(); }
    glm::vec2 OffsetMax() const { return Layout.OffsetMax(); }
    void SetOffsetMin(glm::vec2 v) { Layout.SetOffsetMin(v); }
    void SetOffsetMax(glm::vec2 v) { Layout.SetOffsetMax(v); }

    // The element's own size now (unscaled).
    glm::vec2 Size() const;
    // The pivot relative to the parent's pivot, in the parent's units; z is kept as given.
    glm::vec3 LocalPosition() const;
    void SetLocalPosition(glm::vec3 local);
    // The pivot in screen pixels, y up (where pointer notices report positions).
    glm::vec2 ScreenPosition() const;
    void SetScreenPosition(glm::vec2 screen);
    // The painted rectangle: screen pixels, origin top-left, y down, scales applied.
    Rect ScreenRect() const;

    // Placement of the element on the screen: pivot (y up), cumulative scale, size, pivot.
    struct Placement {
        glm::vec2 PivotOnScreen{0, 0};
        glm::vec2 Scale{1, 1};
        glm::vec2 Size{0, 0};
        glm::vec2 Pivot{0.5f, 0.5f};
    };
    Placement Place() const;
    // The painted rectangle of a placement (ScreenRect() is ScreenRectOf(Place())).
    Rect ScreenRectOf(const Placement& p) const;

private:
    float localZ = 0;
    Placement ParentPlacement() const;
};

// The size of the screen the UI lays out on, in pixels: one per engine (1280 x 720 until set).
// Backends set it (the desktop on every resize; headless keeps the default or what the driver
// asks). The forms without an engine read and set the current engine's (Engine::CurrentServices).
namespace Screen {
glm::vec2 Size();
float Width();
float Height();
void SetSize(glm::vec2 size);
glm::vec2 Size(Engine& engine);
void SetSize(Engine& engine, glm::vec2 size);
// What a layer that scales with the screen (Canvas::ScaleWithScreen) sees: its pixels per unit
// and the screen's size in its units. Layouts that choose a shape (side by side or stacked)
// decide on the units.
float UiScale(Engine& engine);
glm::vec2 Units(Engine& engine);
glm::vec2 Units();
}  // namespace Screen

}  // namespace sw
