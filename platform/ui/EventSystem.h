// The UI input dispatcher object. Pointer and typed input reach the UI only through an
// active EventSystem in the world (one per scene is the rule; the message box manager adds
// one to a scene that lacks it). It keeps what is pressed per pointer, which input field
// has the keyboard and which scroll view was used last (it takes the navigation keys).
//
// Backends call the UiInput functions (UiInput.h), which hand the input to the current
// EventSystem; positions there are screen pixels, top-left origin, y down.
#pragma once

#include <glm/vec2.hpp>
#include <map>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/PointerHandler.h"

namespace sw {

class Button;
class InputField;
class ScrollView;

class EventSystem : public Component {
public:
    void PointerDown(glm::vec2 screenTopLeft, int pointerId);
    void PointerMove(glm::vec2 screenTopLeft, int pointerId);
    void PointerUp(glm::vec2 screenTopLeft, int pointerId);
    void TypeText(std::string_view utf8);
    void Backspace();
    void Submit();  // Enter: ends editing of the focused field
    // A wheel turn over a point: the first scroll view from the element under it upward that
    // scrolls in the turn's direction takes it. Returns whether one did.
    bool Wheel(glm::vec2 screenTopLeft, glm::vec2 notches);
    // A navigation key (Up, Down, PageUp, Home...): for the scroll view pressed or wheeled
    // last while nothing covers it, else the top-most uncovered one that can scroll. Returns
    // whether the content moved.
    bool ScrollKey(std::string_view key);

    InputField* Focused() const;
    bool IsPressed(int pointerId) const { return pressed.count(pointerId) != 0; }
    // The button a held pointer would click on its up (null once a drag has claimed it).
    const sw::Button* PressTarget(int pointerId) const;

protected:
    void OnDisable() override;

private:
    struct Press {
        Handle<Component> Handler;  // the IPointerHandler that took the down, if any
        Handle<sw::Button> Target;  // the button under the down, clicked on an up over it
        glm::vec2 PressPosition{0, 0};
        glm::vec2 LastPosition{0, 0};
    };
    void Focus(InputField* field);

    std::map<int, Press> pressed;
    Handle<InputField> focused;
    Handle<ScrollView> lastScroll;
};

// Entry points for backends and tests. Each finds the world's active EventSystem and returns
// false when there is none (the input is dropped, as a scene without one ignores touches).
namespace UiInput {
bool PointerDown(World& world, glm::vec2 screenTopLeft, int pointerId = 0);
bool PointerMove(World& world, glm::vec2 screenTopLeft, int pointerId = 0);
bool PointerUp(World& world, glm::vec2 screenTopLeft, int pointerId = 0);
bool TypeText(World& world, std::string_view utf8);
bool Backspace(World& world);
bool Submit(World& world);
// The mouse wheel over a point (notches, y > 0 away from the user, x > 0 to the right);
// false when no scroll view there took it (or no dispatcher).
bool Wheel(World& world, glm::vec2 screenTopLeft, glm::vec2 notches);
// A navigation key for the scroll views (see EventSystem::ScrollKey).
bool ScrollKey(World& world, std::string_view key);
// Whether an input field has the keyboard (the desktop starts text input then).
bool WantsText(const World& world);
EventSystem* Current(const World& world);
}  // namespace UiInput

}  // namespace sw
