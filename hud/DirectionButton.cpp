#include "hud/DirectionButton.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace sw {

void DirectionButton::Start() {
    if (!background) background = Handle<Image>(GetComponent<Image>());
    if (RectTransform* knob = followerTran.Get(); knob && !joystickSprite)
        joystickSprite = Handle<Image>(knob->GetGameObject().GetComponent<Image>());
    ResetOrigin();
}

void DirectionButton::ResetOrigin() {
    if (auto* rect = GetComponent<RectTransform>()) originCenternPoint = rect->ScreenPosition();
    originSet = true;
    Refresh();
}

void DirectionButton::RegisterRoleMoveCallBack(RoleMoveCallBack move, std::function<void()> stop) {
    moveCallBack = std::move(move);
    stopMoveCallback = std::move(stop);
}

glm::vec2 DirectionButton::GetDirection(glm::vec2 point) const {
    const glm::vec2 d = point - originCenternPoint;
    const float length = glm::length(d);
    return length > 0.0f ? d / length : glm::vec2{0, 0};
}

float DirectionButton::RimPixels() const {
    // moveMaxRadius is in the layout's units; pointers report pixels.
    auto* rect = GetComponent<RectTransform>();
    return moveMaxRadius * (rect ? std::abs(rect->Place().Scale.x) : 1.0f);
}

void DirectionButton::PlaceKnob(glm::vec2 at) {
    if (RectTransform* knob = followerTran.Get()) knob->SetScreenPosition(at);
}

void DirectionButton::OnPointerDown(const PointerEventData& e) {
    Take(EInputSource::Touch, GetDirection(e.Position));
    if (RectTransform* knob = followerTran.Get()) knob->GetGameObject().SetActive(true);
    // Under the finger, not clamped: the first drag pulls it onto the rim.
    if (sources[Index(EInputSource::Touch)].Since == takes) PlaceKnob(e.Position);
}

void DirectionButton::OnDrag(const PointerEventData& e) {
    Held& touch = sources[Index(EInputSource::Touch)];
    if (!touch.Held) return;
    touch.Direction = GetDirection(e.Position);
    if (touch.Since != takes) return;  // a later source steers; the finger waits its turn
    currentDirection = touch.Direction;
    const float distance = glm::length(e.Position - originCenternPoint);
    const float rim = RimPixels();
    PlaceKnob(distance > rim ? originCenternPoint + currentDirection * rim : e.Position);
}

void DirectionButton::OnPointerUp(const PointerEventData&) { Let(EInputSource::Touch); }

void DirectionButton::HoldDirection(EInputSource source, glm::vec2 direction) {
    const float length = glm::length(direction);
    const glm::vec2 unit = length > 0.0f ? direction / length : glm::vec2{0, 0};
    Held& held = sources[Index(source)];
    if (held.Held) {
        held.Direction = unit;
        if (held.Since == takes) Refresh();
        return;
    }
    Take(source, unit);
}

void DirectionButton::ReleaseSource(EInputSource source) { Let(source); }

void DirectionButton::Take(EInputSource source, glm::vec2 direction) {
    Held& held = sources[Index(source)];
    held.Held = true;
    held.Direction = direction;
    held.Since = ++takes;
    currentDirection = direction;
    if (source != EInputSource::Touch) Refresh();
}

void DirectionButton::Let(EInputSource source) {
    Held& held = sources[Index(source)];
    if (!held.Held) return;
    held = Held{};
    // The latest source still held takes over; "takes" names it from now on.
    Held* next = nullptr;
    for (Held& other : sources)
        if (other.Held && (!next || other.Since > next->Since)) next = &other;
    if (next) {
        next->Since = ++takes;
        Refresh();
        return;
    }
    currentDirection = {0, 0};
    PlaceKnob(originCenternPoint);
    if (stopMoveCallback) stopMoveCallback();
}

bool DirectionButton::Steering(EInputSource& source) const {
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].Held && sources[i].Since == takes) {
            source = static_cast<EInputSource>(i);
            return true;
        }
    return false;
}

void DirectionButton::Refresh() {
    EInputSource source{};
    if (!Steering(source)) {
        currentDirection = {0, 0};
        if (originSet) PlaceKnob(originCenternPoint);
        return;
    }
    currentDirection = sources[Index(source)].Direction;
    // Keys and pads show the knob on the rim along their direction; a finger keeps its own
    // place (set by its down and drags).
    if (source != EInputSource::Touch) PlaceKnob(originCenternPoint + currentDirection * RimPixels());
}

void DirectionButton::FixedUpdate() {
    if (BeforeStep) BeforeStep();
    Tick();
}

void DirectionButton::Tick() {
    if (moveCallBack) moveCallBack(currentDirection);
}

}  // namespace sw
