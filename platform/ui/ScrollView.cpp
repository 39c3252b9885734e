// Scrolling: offsets from the view's and the content's screen rectangles, drags with elastic
// or clamped ends, inertia, wheel and keys, and the scrollbar geometry.
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/glm.hpp>

#include "platform/core/Time.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiEnum.h"
#include "platform/ui/UiJson.h"

namespace sw {
namespace {

// Moves a content element behind a view and works out where its scrollbars go. The scroll position
// is not stored: Offset derives it from the two screen rectangles, and PlaceAt changes it by
// moving the content. Wheel, keys and ScrollIntoView go through SetOffset, which clamps and stops
// motion, while drags go through Constrain, which may stretch past an end. After a release
// LateUpdate carries the content on with the speed it gathered during the drag, or springs it
// back. Rectangles have y down but pointer and pivot positions have y up, so signs differ between
// the axes.
constexpr std::array<std::pair<std::string_view, EScrollMovement>, 2> kMovements{{
    {"Elastic", EScrollMovement::Elastic},
    {"Clamped", EScrollMovement::Clamped},
}};

constexpr float kMinThumb = 20;     // pixels: a very long list still has a thumb to see
constexpr float kBarInset = 2;      // pixels between a scrollbar and the view's edge
constexpr float kRestSpeed = 1;     // pixels per second below which a released drag stops
constexpr float kSnap = 0.05f;      // pixels: a spring this close to its end is at the end
constexpr float kMoved = 1e-3f;     // pixels: smaller changes are rounding, not movement

// How far a drag past an end shows: the further it is pulled, the less it follows (never
// more than the view's size).
float Rubber(float over, float viewSize) {
    // A view without size would divide by zero below. For a view of 400 pixels, a pull of 100 past
    // the end shows as about 48.
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::abs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

// A critically damped spring from `current` towards `target` over about `smoothTime`.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
    // The floor keeps omega finite when the elasticity is set to 0. With a time of 0.1 and dt
    // 0.016, a rest at -40 moves to about -38.4 towards 0 in the first step and picks up a speed
    // of about 186.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // Never past the target.
    if ((target - current > 0) == (out > target)) {
        out = target;
        speed = 0;
    }
    return out;
}

bool Changed(glm::vec2 a, glm::vec2 b) {
    return std::abs(a.x - b.x) > kMoved || std::abs(a.y - b.y) > kMoved;
}

}  // namespace

void ScrollView::Configure(const nlohmann::json& settings) {
    UiJson::Read(settings, "content", contentPath);
    UiJson::Read(settings, "horizontal", Horizontal);
    UiJson::Read(settings, "vertical", Vertical);
    UiJson::ReadEnum(settings, "movement", kMovements, Movement);
    UiJson::Read(settings, "elasticity", Elasticity);
    UiJson::Read(settings, "inertia", Inertia);
    UiJson::Read(settings, "decelerationRate", DecelerationRate);
    UiJson::Read(settings, "wheelStep", WheelStep);
    UiJson::Read(settings, "keyStep", KeyStep);
    UiJson::Read(settings, "dragThreshold", DragThreshold);
    UiJson::Read(settings, "scrollbar", ShowScrollbar);
    UiJson::Read(settings, "scrollbarWidth", ScrollbarWidth);
    UiJson::Read(settings, "scrollbarColor", ScrollbarColor);
    UiJson::Read(settings, "trackColor", TrackColor);
    // LateUpdate raises this to the power dt: above 1 a released list would speed up, and a
    // negative base has no real fractional power.
    DecelerationRate = std::clamp(DecelerationRate, 0.0f, 1.0f);
}

// A Content that is already set wins over the path. A lookup that finds nothing is not remembered,
// so the next call tries again; one that succeeds is kept in Content, which is why a const method
// casts its constness away.
RectTransform* ScrollView::ContentRect() const {
    if (RectTransform* content = Content.Get()) return content;
    if (contentPath.empty()) return nullptr;
    // Children of a template exist only after its components are configured: look late.
    GameObject* found = GetGameObject().Find(contentPath);
    RectTransform* rect = found ? found->GetComponent<RectTransform>() : nullptr;
    if (rect == nullptr) return nullptr;
    const_cast<ScrollView*>(this)->Content = rect;
    return rect;
}

void ScrollView::Measure() const {
    if (RectTransform* content = ContentRect())
        for (GridLayout* grid : content->GetGameObject().GetComponents<GridLayout>()) grid->Apply();
}

Rect ScrollView::ViewRect() const {
    const auto* rect = GetComponent<RectTransform>();
    return rect ? rect->ScreenRect() : Rect{};
}

// Lays out the grids first, so each offset or size derived from this sees the current children.
// Without content it answers with the view itself, which makes Offset and MaxOffset zero and
// leaves nothing to scroll.
Rect ScrollView::ContentScreenRect() const {
    Measure();
    const RectTransform* content = ContentRect();
    return content ? content->ScreenRect() : ViewRect();
}

glm::vec2 ScrollView::ViewSize() const {
    const Rect view = ViewRect();
    return {view.W, view.H};
}

glm::vec2 ScrollView::ContentSize() const {
    const Rect content = ContentScreenRect();
    return {content.W, content.H};
}

glm::vec2 ScrollView::Offset() const {
    const Rect view = ViewRect(), content = ContentScreenRect();
    return {view.X - content.X, view.Y - content.Y};
}

// Content of 1000 in a view of 400 gives 600; shorter content gives 0 rather than a negative
// limit, which the clamps elsewhere rely on.
glm::vec2 ScrollView::MaxOffset() const {
    return glm::max(ContentSize() - ViewSize(), glm::vec2(0, 0));
}

bool ScrollView::CanScroll() const {
    const glm::vec2 max = MaxOffset();
    return (Vertical && max.y > kMoved) || (Horizontal && max.x > kMoved);
}

// Shifts the pivot by the difference between wanted and present offset, so it does not matter
// where in the content the pivot lies. Raising the offset by 30 moves the content 30 left or 30
// up. An axis that does not scroll is left alone whatever the caller passes.
void ScrollView::PlaceAt(glm::vec2 offset) {
    RectTransform* content = ContentRect();
    if (content == nullptr) return;
    const glm::vec2 delta = offset - Offset();
    glm::vec2 move{Horizontal ? -delta.x : 0.0f, Vertical ? delta.y : 0.0f};  // y up on screen
    if (move == glm::vec2(0, 0)) return;
    content->SetScreenPosition(content->ScreenPosition() + move);
}

// With an end at 600 and a view of 400, a raw 700 becomes 600 when clamped and about 648 when
// elastic.
glm::vec2 ScrollView::Constrain(glm::vec2 raw) const {
    const glm::vec2 max = MaxOffset(), view = ViewSize();
    const bool axes[2] = {Horizontal, Vertical};
    for (int a = 0; a < 2; ++a) {
        if (!axes[a]) continue;
        if (raw[a] < 0) {
            raw[a] = Movement == EScrollMovement::Elastic ? Rubber(raw[a], view[a]) : 0;
        } else if (raw[a] > max[a]) {
            raw[a] = Movement == EScrollMovement::Elastic ? max[a] + Rubber(raw[a] - max[a], view[a]) : max[a];
        }
    }
    return raw;
}

bool ScrollView::SetOffset(glm::vec2 offset) {
    const glm::vec2 before = Offset();
    const glm::vec2 target = glm::clamp(offset, glm::vec2(0, 0), MaxOffset());
    velocity = {0, 0};
    PlaceAt({Horizontal ? target.x : before.x, Vertical ? target.y : before.y});
    // Taken afresh so that, during a drag, LateUpdate does not count this jump as finger speed.
    lastOffset = Offset();
    return Changed(before, lastOffset);
}

// Asks whether there is room along the axis at all, not whether the content is already at that
// end. A view set to scroll vertically never turns a vertical notch sideways, even if just its
// width overflows.
bool ScrollView::TakesWheel(glm::vec2 direction, bool sidewaysFromVertical) const {
    const glm::vec2 max = MaxOffset();
    const bool sideways = Horizontal && max.x > kMoved;
    if (direction.x != 0 && sideways) return true;
    if (direction.y == 0) return false;
    return Vertical ? max.y > kMoved : sidewaysFromVertical && sideways;
}

bool ScrollView::Scroll(glm::vec2 pixels) {
    if (dragging) return false;  // the finger holds the content
    glm::vec2 offset = Offset();
    if (Vertical) {
        // A turn towards the top lowers the offset: at 120, one notch up with a step of 40 gives
        // 80. Sideways pixels on a view without Horizontal are discarded by SetOffset.
        offset.y -= pixels.y;
        offset.x += pixels.x;
    } else {
        offset.x += pixels.x - pixels.y;
    }
    return SetOffset(offset);
}

bool ScrollView::ScrollKey(std::string_view key) {
    if (dragging) return false;
    const glm::vec2 view = ViewSize(), max = MaxOffset();
    // A page keeps one step of what was shown, so the reader does not lose the line.
    const glm::vec2 page = glm::max(view - KeyStep, glm::vec2(KeyStep, KeyStep));
    const int along = Vertical ? 1 : 0;  // the axis Home, End and the page keys move
    glm::vec2 offset = Offset();
    if (key == "Up") {
        offset.y -= KeyStep;
    } else if (key == "Down") {
        offset.y += KeyStep;
    } else if (key == "Left") {
        offset.x -= KeyStep;
    } else if (key == "Right") {
        offset.x += KeyStep;
    } else if (key == "PageUp") {
        offset[along] -= page[along];
    } else if (key == "PageDown") {
        offset[along] += page[along];
    } else if (key == "Home") {
        offset[along] = 0;
    } else if (key == "End") {
        offset[along] = max[along];
    } else {
        return false;
    }
    return SetOffset(offset);
}

bool ScrollView::ScrollIntoView(const GameObject& child) {
    const auto* rect = child.GetComponent<RectTransform>();
    if (rect == nullptr || !child.IsChildOf(GetGameObject())) return false;
    // The target rectangle is read below without going through ContentScreenRect, so the layout
    // has to be current before that.
    Measure();  // the child's place in the grid
    const Rect view = ViewRect(), target = rect->ScreenRect();
    const float viewStart[2] = {view.X, view.Y}, viewSize[2] = {view.W, view.H};
    const float start[2] = {target.X, target.Y}, size[2] = {target.W, target.H};
    glm::vec2 offset = Offset();
    for (int a = 0; a < 2; ++a) {
        // A child longer than the view shows its start.
        if (start[a] < viewStart[a] || size[a] > viewSize[a]) {
            // A child starting 20 above the view lowers the offset by 20; one ending 30 below it
            // raises the offset by 30. A child already in full view asks for no change, yet
            // SetOffset still stops any motion.
            offset[a] -= viewStart[a] - start[a];
        } else if (start[a] + size[a] > viewStart[a] + viewSize[a]) {
            offset[a] += start[a] + size[a] - (viewStart[a] + viewSize[a]);
        }
    }
    return SetOffset(offset);
}

void ScrollView::OnPointerDown(const PointerEventData& e) {
    if (pressPointer >= 0) return;  // one pointer drives the view at a time
    pressPointer = e.PointerId;
    dragging = false;
    pressPosition = e.Position;
    startOffset = lastOffset = Offset();
    velocity = {0, 0};  // a touch stops a moving list
}

void ScrollView::OnDrag(const PointerEventData& e) {
    if (e.PointerId != pressPointer) return;
    const glm::vec2 moved = e.Position - pressPosition;  // y up
    if (!dragging) {
        if (std::hypot(moved.x, moved.y) < DragThreshold) return;
        dragging = true;
    }
    // The content follows the finger from where it was pressed.
    PlaceAt(Constrain(startOffset + glm::vec2(-moved.x, moved.y)));
}

// The velocity is left as it is: LateUpdate picks it up on the next frame as inertia or as the
// spring's starting speed.
void ScrollView::OnPointerUp(const PointerEventData& e) {
    if (e.PointerId != pressPointer) return;
    pressPointer = -1;
    dragging = false;
}

bool ScrollView::ClaimsPointer(int pointerId) const {
    return dragging && pointerId == pressPointer;
}

void ScrollView::OnDisable() {
    // A pointer id left here would make OnPointerDown refuse later presses after the view is
    // enabled again.
    pressPointer = -1;
    dragging = false;
    velocity = {0, 0};
}

void ScrollView::LateUpdate() {
    const float dt = static_cast<float>(GetTime().DeltaTime());
    // The drag speed is divided by dt, so a frame without elapsed time is skipped.
    if (dt <= 0 || ContentRect() == nullptr) return;
    glm::vec2 offset = Offset();
    if (dragging) {
        // The speed of the last frames, smoothed, is what a release carries on with.
        if (Inertia) velocity = glm::mix(velocity, (offset - lastOffset) / dt, std::min(1.0f, dt * 10));
        lastOffset = offset;
        return;
    }
    const glm::vec2 max = MaxOffset();
    const bool axes[2] = {Horizontal, Vertical};
    glm::vec2 next = offset;
    for (int a = 0; a < 2; ++a) {
        if (!axes[a]) {
            velocity[a] = 0;
            continue;
        }
        // The nearest valid offset; it equals the offset itself unless the content is past an end.
        const float end = std::clamp(offset[a], 0.0f, max[a]);
        if (Movement == EScrollMovement::Elastic && std::abs(offset[a] - end) > kMoved) {
            next[a] = SmoothDamp(offset[a], end, velocity[a], Elasticity, dt);
            if (std::abs(next[a] - end) < kSnap) {
                next[a] = end;
                velocity[a] = 0;
            }
        } else if (Inertia && velocity[a] != 0) {
            // Raising the rate to the elapsed time makes the slowdown independent of frame rate:
            // at 0.135, a speed of 1000 is 135 after one second however many frames that took. An
            // elastic view may glide past its end here, and the spring branch takes over next
            // frame with the remaining speed.
            velocity[a] *= std::pow(DecelerationRate, dt);
            if (std::abs(velocity[a]) < kRestSpeed) velocity[a] = 0;
            next[a] = offset[a] + velocity[a] * dt;
            if (Movement == EScrollMovement::Clamped && next[a] != std::clamp(next[a], 0.0f, max[a])) {
                next[a] = std::clamp(next[a], 0.0f, max[a]);
                velocity[a] = 0;
            }
        } else {
            velocity[a] = 0;
            next[a] = end;  // content that shrank under a clamped view, or rounding at an end
        }
    }
    if (Changed(next, offset)) PlaceAt(next);
    lastOffset = Offset();
}

std::optional<ScrollView::Bar> ScrollView::VerticalBar() const {
    if (!ShowScrollbar || !Vertical) return std::nullopt;
    const Rect view = ViewRect(), content = ContentScreenRect();
    if (content.H <= view.H + kMoved) return std::nullopt;
    // HorizontalBar must not ask back through VerticalBar, or the two would call each other
    // without end; it tests the vertical overflow itself. When both show, each track is shortened
    // to keep the corner free.
    const bool both = HorizontalBar().has_value();
    Bar bar;
    bar.Track = {view.X + view.W - ScrollbarWidth - kBarInset, view.Y + kBarInset, ScrollbarWidth,
                 std::max(0.0f, view.H - 2 * kBarInset - (both ? ScrollbarWidth + kBarInset : 0))};
    // The thumb's part of the track is the view's part of the content: a track of 396, view 400
    // and content 1000 give 158.4. The inner min keeps the lower bound from exceeding the upper on
    // a track shorter than kMinThumb.
    const float length = std::clamp(bar.Track.H * view.H / content.H, std::min(kMinThumb, bar.Track.H), bar.Track.H);
    // The early return above keeps the divisor positive. Clamping holds the thumb on its track
    // while an elastic end is stretched.
    const float share = std::clamp((view.Y - content.Y) / (content.H - view.H), 0.0f, 1.0f);
    bar.Thumb = {bar.Track.X, bar.Track.Y + (bar.Track.H - length) * share, ScrollbarWidth, length};
    return bar;
}

std::optional<ScrollView::Bar> ScrollView::HorizontalBar() const {
    if (!ShowScrollbar || !Horizontal) return std::nullopt;
    const Rect view = ViewRect(), content = ContentScreenRect();
    if (content.W <= view.W + kMoved) return std::nullopt;
    const bool both = Vertical && content.H > view.H + kMoved;
    Bar bar;
    bar.Track = {view.X + kBarInset, view.Y + view.H - ScrollbarWidth - kBarInset,
                 std::max(0.0f, view.W - 2 * kBarInset - (both ? ScrollbarWidth + kBarInset : 0)), ScrollbarWidth};
    // With a view of 300, content of 600, width 6 and both bars showing, the track is 288 and the
    // thumb 144; halfway along, the thumb starts 72 into the track.
    const float length = std::clamp(bar.Track.W * view.W / content.W, std::min(kMinThumb, bar.Track.W), bar.Track.W);
    const float share = std::clamp((view.X - content.X) / (content.W - view.W), 0.0f, 1.0f);
    bar.Thumb = {bar.Track.X + (bar.Track.W - length) * share, bar.Track.Y, length, ScrollbarWidth};
    return bar;
}

}  // namespace sw
