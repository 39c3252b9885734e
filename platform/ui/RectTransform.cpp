// Placement of UI elements on the screen, walked up to the nearest canvas.
#include "platform/ui/RectTransform.h"

#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiJson.h"

namespace sw {
namespace {

// An engine's screen size, kept in its services.
struct ScreenSize {
    glm::vec2 Pixels{1280, 720};
};

void Store(EngineServices& services, glm::vec2 size) {
    services.Get<ScreenSize>().Pixels = glm::max(size, glm::vec2(1, 1));
}

}  // namespace

namespace Screen {
glm::vec2 Size() {
    return Engine::CurrentServices().Get<ScreenSize>().Pixels;
}
float Width() {
    return Size().x;
}
float Height() {
    return Size().y;
}
void SetSize(glm::vec2 size) {
    Store(Engine::CurrentServices(), size);
}
glm::vec2 Size(Engine& engine) {
    return engine.Services().Get<ScreenSize>().Pixels;
}
void SetSize(Engine& engine, glm::vec2 size) {
    Store(engine.Services(), size);
}
float UiScale(Engine& engine) {
    return Canvas::ScaleFor(Size(engine));
}
glm::vec2 Units(Engine& engine) {
    return Canvas::Units(Size(engine));
}
glm::vec2 Units() {
    return Canvas::Units(Size());
}
}  // namespace Screen

void RectTransform::Configure(const nlohmann::json& settings) {
    UiJson::Read(settings, "anchorMin", Layout.AnchorMin);
    UiJson::Read(settings, "anchorMax", Layout.AnchorMax);
    UiJson::Read(settings, "pivot", Layout.Pivot);
    UiJson::Read(settings, "anchoredPosition", Layout.AnchoredPosition);
    UiJson::Read(settings, "sizeDelta", Layout.SizeDelta);
    // Offsets come last because they are converted using the pivot, position and size read above.
    // With the defaults, offsetMin 10 gives size 40 at position 30; offsetMax -10 then gives size
    // -20 at 0, an inset of 10 per side between stretched anchors.
    glm::vec2 offset;
    if (UiJson::Read(settings, "offsetMin", offset)) Layout.SetOffsetMin(offset);
    if (UiJson::Read(settings, "offsetMax", offset)) Layout.SetOffsetMax(offset);
}

RectTransform::Placement RectTransform::ParentPlacement() const {
    if (GameObject* parent = GetGameObject().GetParent())
        if (auto* rect = parent->GetComponent<RectTransform>()) return rect->Place();
    // A canvas is the whole screen; an element outside any canvas lays out on the screen too.
    const glm::vec2 size = Screen::Size(GetEngine());
    return Placement{size * 0.5f, {1, 1}, size, {0.5f, 0.5f}};
}

RectTransform::Placement RectTransform::Place() const {
    if (const auto* canvas = GetComponent<Canvas>()) {
        // The whole screen, in the layer's units (pixels unless it scales with the screen).
        const glm::vec2 size = Screen::Size(GetEngine());
        const float scale = canvas->ScaleFactor();
        return Placement{size * 0.5f, {scale, scale}, size / scale, {0.5f, 0.5f}};
    }
    Placement parent = ParentPlacement();
    glm::vec2 local = RectMath::PivotInParent(Layout, parent.Size, parent.Pivot);
    return Placement{parent.PivotOnScreen + parent.Scale * local,
                     parent.Scale * glm::vec2(GetTransform().LocalScale()),
                     RectMath::Size(Layout, parent.Size), Layout.Pivot};
}

glm::vec2 RectTransform::Size() const {
    if (const auto* canvas = GetComponent<Canvas>()) return Screen::Size(GetEngine()) / canvas->ScaleFactor();
    return RectMath::Size(Layout, ParentPlacement().Size);
}

glm::vec3 RectTransform::LocalPosition() const {
    Placement parent = ParentPlacement();
    return {RectMath::PivotInParent(Layout, parent.Size, parent.Pivot), localZ};
}

// Inverse of LocalPosition: anchors, pivot and size stay, only the anchored position changes.
// Depth has no place in the 2D layout, so it is kept in localZ.
void RectTransform::SetLocalPosition(glm::vec3 local) {
    Placement parent = ParentPlacement();
    Layout.AnchoredPosition =
        RectMath::AnchoredFromLocal(Layout, glm::vec2(local), parent.Size, parent.Pivot);
    localZ = local.z;
}

glm::vec2 RectTransform::ScreenPosition() const {
    return Place().PivotOnScreen;
}

void RectTransform::SetScreenPosition(glm::vec2 screen) {
    Placement parent = ParentPlacement();
    glm::vec2 scale = parent.Scale;
    // The floor avoids a division by zero under a parent scaled to nothing. At parent scale 2, a
    // point 40 pixels right of the parent's pivot is 20 in local units.
    glm::vec2 local = (screen - parent.PivotOnScreen) / glm::max(glm::abs(scale), glm::vec2(1e-6f));
    Layout.AnchoredPosition = RectMath::AnchoredFromLocal(Layout, local, parent.Size, parent.Pivot);
}

Rect RectTransform::ScreenRect() const {
    return ScreenRectOf(Place());
}

Rect RectTransform::ScreenRectOf(const Placement& p) const {
    glm::vec2 size = p.Size * glm::abs(p.Scale);
    glm::vec2 min = p.PivotOnScreen - size * p.Pivot;
    return RectMath::ToScreen(Rect{min.x, min.y, size.x, size.y}, Screen::Size(GetEngine()).y);
}

}  // namespace sw
