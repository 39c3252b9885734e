// The virtual joystick. It takes pointer down, drag and up on its own area, moves its knob
// under the finger (held on the rim while dragging beyond `moveMaxRadius`) and on every
// physics step hands the held direction, a unit vector or (0, 0), to the move callback.
//
// Keys and a game pad steer through the same object (HeldDirection): each input source holds
// its own direction, and the one that was taken up last steers until it is let go; then the
// next one still held takes over, and only when none is left the stop callback runs, once.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/PointerHandler.h"

#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>

namespace sw {

class Image;
class RectTransform;

enum class EInputSource { Touch, Keys, Pad };

using RoleMoveCallBack = std::function<void(glm::vec2 direction)>;

class DirectionButton : public Component, public IPointerHandler {
public:
    Handle<Image> background;
    Handle<Image> joystickSprite;
    Handle<RectTransform> followerTran;  // the knob
    float moveMaxRadius = 128.0f;
    glm::vec2 originCenternPoint{0, 0};
    glm::vec2 currentDirection{0, 0};
    RoleMoveCallBack moveCallBack;
    std::function<void()> stopMoveCallback;
    // Runs at the start of every physics step, before the direction is handed on (the HUD's
    // keyboard and pad reading), so a key seen this frame steers this frame's steps.
    std::function<void()> BeforeStep;

    void RegisterRoleMoveCallBack(RoleMoveCallBack move, std::function<void()> stop);
    glm::vec2 GetDirection(glm::vec2 point) const;

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;

    // A key or pad direction: held (any vector, normalised here; zero holds still) or let go.
    void HoldDirection(EInputSource source, glm::vec2 direction);
    void ReleaseSource(EInputSource source);
    bool IsHeld(EInputSource source) const { return sources[Index(source)].Held; }
    // The source that steers now, if any.
    bool Steering(EInputSource& source) const;

    // Takes the centre from the joystick's place on screen again (after a relayout).
    void ResetOrigin();
    // The physics-step tick.
    void Tick();

protected:
    void Start() override;
    void FixedUpdate() override;

private:
    struct Held {
        bool Held = false;
        glm::vec2 Direction{0, 0};
        std::uint64_t Since = 0;  // order in which the sources were taken up
    };
    static std::size_t Index(EInputSource s) { return static_cast<std::size_t>(s); }
    void Take(EInputSource source, glm::vec2 direction);
    void Let(EInputSource source);
    // The direction of the steering source, the knob placed to show it.
    void Refresh();
    void PlaceKnob(glm::vec2 at);
    float RimPixels() const;

    std::array<Held, 3> sources{};
    std::uint64_t takes = 0;
    bool originSet = false;
};

}  // namespace sw
