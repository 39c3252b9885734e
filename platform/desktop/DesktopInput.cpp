/*
 * Sorts each SDL event by type and passes it on to the UI, the gamepad or the key sink. Mouse and
 * finger events share one path: Down records a pointer under a small id, Move updates its position
 * and Up drops it, each also telling UiInput. That pointer table is what IsPressed reads to decide
 * a button's look, so it has to follow the events in order. SyncTextInput compares the wanted text
 * state with the last one set, and belongs after the events of a frame because they can move the
 * focus.
 */
#include "platform/desktop/DesktopInput.h"

#include <SDL.h>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/input/Gamepad.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTree.h"

namespace sw {

void DesktopInput::Handle(const SDL_Event& event, World& world, glm::vec2 windowSize) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events; SDL's copies of them as mouse events are dropped.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            mouse = {static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                Down(world, 0, mouse);
            } else {
                Up(world, 0, mouse);
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            mouse = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
            // With no button held only the stored hover position changes; the UI gets moves solely
            // for a pointer that is down.
            if (pointers.count(0)) Move(world, 0, mouse);
            break;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            glm::vec2 notches{event.wheel.preciseX, event.wheel.preciseY};
            // A flipped wheel reports reversed signs, so a y of -1 is turned back into 1 before it
            // reaches the UI.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // The wheel scrolls what is under the mouse cursor.
#if SDL_VERSION_ATLEAST(2, 26, 0)
            mouse = {static_cast<float>(event.wheel.mouseX), static_cast<float>(event.wheel.mouseY)};
#else
            // Before SDL 2.26 a wheel event carries no cursor position, so it is asked for
            // separately.
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            mouse = {static_cast<float>(x), static_cast<float>(y)};
#endif
            UiInput::Wheel(world, mouse, notches);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // A touch at x 0.25 in a window 1280 wide lands at 320, the same units as the mouse
            // position.
            const glm::vec2 at{event.tfinger.x * windowSize.x, event.tfinger.y * windowSize.y};
            const std::int64_t finger = event.tfinger.fingerId;
            if (event.type == SDL_FINGERDOWN) {
                // Takes the lowest free id from 1 up, leaving 0 to the mouse. With fingers 1 and 2
                // down and 1 lifted, the next finger gets 1 again.
                int id = 1;
                while (pointers.count(id)) ++id;
                fingerIds[finger] = id;
                Down(world, id, at);
                break;
            }
            auto it = fingerIds.find(finger);
            // A finger without an entry, such as one still touching after the window lost focus,
            // is ignored until its next down.
            if (it == fingerIds.end()) break;
            if (event.type == SDL_FINGERMOTION) {
                Move(world, it->second, at);
            } else {
                Up(world, it->second, at);
                fingerIds.erase(it);
            }
            break;
        }
        case SDL_TEXTINPUT:
            UiInput::TypeText(world, event.text.text);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            const SDL_Keycode key = event.key.keysym.sym;
            if (UiInput::WantsText(world)) {
                // A focused field takes the editing keys; the rest arrive as SDL_TEXTINPUT.
                if (down && key == SDLK_BACKSPACE) UiInput::Backspace(world);
                if (down && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) UiInput::Submit(world);
                // Leaving here keeps both presses and releases from the scroll keys and the key
                // sink while a field has focus.
                break;
            }
            // Navigation keys scroll a list (held down, they repeat); the game sees them too.
            if (down) UiInput::ScrollKey(world, SDL_GetKeyName(key));
            // The sink may be empty, and it sees one press per keystroke because repeats are
            // filtered out.
            if (keys && !event.key.repeat) keys(SDL_GetKeyName(key), down);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // Hot-plugged pads (and the ones present at start) are opened as they are announced.
            if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
                // The added event names a device index, but the removed event names an instance
                // id. The map is keyed by instance id so that removal can find the pad.
                const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                if (pads.emplace(id, pad).second) Gamepad::Of(world.GetEngine()).Connected();
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = pads.find(event.cdevice.which);
            if (it == pads.end()) break;
            SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
            pads.erase(it);
            Gamepad::Of(world.GetEngine()).Disconnected();
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(event.caxis.axis))) {
                // SDL's y axes grow downward; the game's stick directions are y-up.
                float value = static_cast<float>(event.caxis.value) / 32767.0f;
                // Only the two stick y axes are negated: a stick pushed fully up reads about -1
                // from SDL and is stored as about 1. Triggers and x axes keep their sign.
                const bool yAxis = event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY || event.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY;
                Gamepad::Of(world.GetEngine()).SetAxis(name, yAxis ? -value : value);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(event.cbutton.button))) {
                Gamepad& gamepad = Gamepad::Of(world.GetEngine());
                if (event.type == SDL_CONTROLLERBUTTONDOWN) {
                    gamepad.Press(name);
                } else {
                    gamepad.Release(name);
                }
            }
            break;
        case SDL_WINDOWEVENT:
            // A pointer held while the window loses focus never sees its up: let it go.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                for (auto it = pointers.begin(); it != pointers.end();) {
                    // The entry is copied and the iterator advanced first, because Up erases this
                    // entry and would leave an iterator to it invalid. The release position is far
                    // outside the window, so it does not fall on the button that was held.
                    const auto [id, pointer] = *it++;
                    Up(world, id, {-1e6f, -1e6f});
                }
                fingerIds.clear();
            }
            break;
        default:
            break;
    }
}

// Closes the pads still open, so this object must go before SDL itself is shut down.
DesktopInput::~DesktopInput() {
    for (const auto& [id, pad] : pads) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
}

void DesktopInput::Down(World& world, int id, glm::vec2 at) {
    Pointer pointer{nullptr, at};
    if (GameObject* hit = UiTree::HitTest(world, at)) {
        // The hit may be a label or image inside the button, so the search goes up through the
        // parents. A press on no button is recorded too, since Move needs the entry to forward
        // drags.
        if (Button* button = hit->GetComponentInParent<Button>()) pointer.Button = &button->GetGameObject();
    }
    pointers[id] = pointer;
    UiInput::PointerDown(world, at, id);
}

void DesktopInput::Move(World& world, int id, glm::vec2 at) {
    auto it = pointers.find(id);
    if (it == pointers.end()) return;
    it->second.Position = at;
    UiInput::PointerMove(world, at, id);
}

void DesktopInput::Up(World& world, int id, glm::vec2 at) {
    // Erased before the UI is told, so anything that runs during PointerUp already finds this
    // pointer gone from IsPressed.
    pointers.erase(id);
    UiInput::PointerUp(world, at, id);
}

// One qualifying pointer is enough, so with two fingers on a button, lifting one keeps it pressed.
bool DesktopInput::IsPressed(const GameObject& button) const {
    for (const auto& [id, pointer] : pointers) {
        if (pointer.Button.Get() != &button) continue;
        // A press that became a drag of a list no longer presses the entry it began on.
        const EventSystem* events = UiInput::Current(button.GetWorld());
        // This test applies only while the event system still holds a press for the id; otherwise
        // the rectangle below decides alone.
        if (events && events->IsPressed(id) && events->PressTarget(id) != button.GetComponent<Button>()) continue;
        // Uses the pointer's latest position, so sliding off the button ends the pressed look and
        // sliding back restores it. A button with no visible rectangle never counts as pressed.
        const auto visible = UiTree::VisibleRect(button);
        if (visible && visible->Contains(pointer.Position)) return true;
    }
    return false;
}

// The rectangle is refreshed on every call while text is wanted, but SDL's text input is switched
// only when the wanted state changes.
void DesktopInput::SyncTextInput(const World& world) {
    const bool want = UiInput::WantsText(world);
    if (want) {
        // Keep the candidate list under the field, wherever the field has moved to.
        if (EventSystem* events = UiInput::Current(world)) {
            if (InputField* field = events->Focused()) {
                if (auto* rect = field->GetGameObject().GetComponent<RectTransform>()) {
                    const Rect r = rect->ScreenRect();
                    SDL_Rect area{static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.W),
                                  static_cast<int>(r.H)};
                    SDL_SetTextInputRect(&area);
                }
            }
        }
    }
    if (want == textInputOn) return;
    textInputOn = want;
    if (want) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

}  // namespace sw
