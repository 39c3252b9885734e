// Pointer notices on an element: down on its area, drag while held, and up. A component
// that wants them implements IPointerHandler (the joystick does); PointerEvents offers the
// same notices as callbacks. Positions are screen pixels, y up (layout space).
#pragma once

#include <functional>
#include <glm/vec2.hpp>

#include "platform/core/Component.h"

namespace sw {

struct PointerEventData {
    glm::vec2 Position{0, 0};       // where the pointer is now
    glm::vec2 PressPosition{0, 0};  // where it went down
    glm::vec2 Delta{0, 0};          // movement since the last notice
    int PointerId = 0;
};

class IPointerHandler {
public:
    virtual ~IPointerHandler() = default;
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    // True once the handler has made the press its own (a scroll view that began to drag):
    // from then on the press clicks no button it started on.
    virtual bool ClaimsPointer(int /*pointerId*/) const { return false; }
};

class PointerEvents : public Component, public IPointerHandler {
public:
    std::function<void(const PointerEventData&)> Down, Drag, Up;

    void OnPointerDown(const PointerEventData& e) override {
        if (Down) Down(e);
    }
    void OnDrag(const PointerEventData& e) override {
        if (Drag) Drag(e);
    }
    void OnPointerUp(const PointerEventData& e) override {
        if (Up) Up(e);
    }
};

}  // namespace sw
