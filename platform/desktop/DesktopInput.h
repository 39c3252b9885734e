// Turns the window's SDL events into the engine's input: mouse buttons and fingers become
// pointer down / drag / up on the UI (pointer 0 is the mouse, fingers count from 1), typed
// text and editing keys go to the focused input field, other keys to the key sink (the
// developer keys). Game controllers (hot-plugged) feed the engine's Gamepad, y axes made y-up.
// Text input, and with it the IME, runs only while a field has focus, and
// the IME's candidate list is put under that field.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <map>
#include <string_view>

#include "platform/core/Handle.h"

union SDL_Event;

namespace sw {

class GameObject;
class World;

class DesktopInput {
public:
    // `down` is true for a press, false for a release; names are SDL's key names ("F1").
    using KeySink = std::function<void(std::string_view key, bool down)>;

    explicit DesktopInput(KeySink keys = {}) : keys(std::move(keys)) {}
    ~DesktopInput();
    DesktopInput(const DesktopInput&) = delete;
    DesktopInput& operator=(const DesktopInput&) = delete;

    // `windowSize` in points: finger positions arrive as fractions of the window.
    void Handle(const SDL_Event& event, World& world, glm::vec2 windowSize);
    // After the frame's events: starts or stops text input as a field gains or loses focus.
    void SyncTextInput(const World& world);

    // The object of the button a pointer went down on while that pointer is still held over
    // it (its pressed look); the mouse position for hover looks.
    bool IsPressed(const GameObject& button) const;
    glm::vec2 MousePosition() const { return mouse; }
    bool TextInputOn() const { return textInputOn; }

private:
    struct Pointer {
        sw::Handle<GameObject> Button;  // the button object under the down, if any
        glm::vec2 Position{0, 0};
    };
    void Down(World& world, int id, glm::vec2 at);
    void Move(World& world, int id, glm::vec2 at);
    void Up(World& world, int id, glm::vec2 at);

    KeySink keys;
    std::map<int, Pointer> pointers;
    std::map<std::int64_t, int> fingerIds;  // SDL finger id -> our pointer id
    std::map<std::int32_t, void*> pads;     // SDL joystick instance id -> opened game controller
    glm::vec2 mouse{-1, -1};
    bool textInputOn = false;
};

}  // namespace sw
