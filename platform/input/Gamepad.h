// Game controller state of one engine: stick and trigger axes (-1..1, triggers 0..1), which
// buttons are held and which went down or up during the current frame, and how many pads are
// plugged in. Backends report changes (the desktop window's SDL game controllers, the driver's
// `pad` request); game code reads them. Axis and button names are SDL's game-controller names
// ("leftx", "lefty", "a", "b", "start", "leftshoulder"...). Lives on a hidden object kept
// across scenes, made on first use, like the keyboard.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace sw {

class Gamepad : public Component {
public:
    static Gamepad& Of(Engine& engine);

    // Clamped to -1..1; a value that is not a number reads as 0.
    void SetAxis(std::string_view axis, float value);
    void Press(std::string_view button);
    void Release(std::string_view button);
    // A press and its release: down in the next frame, up in the one after.
    void Tap(std::string_view button);
    // A pad was plugged in or pulled out. Pulling the last one out lets every axis and
    // button go, so a stick held while the cable came out does not keep the role walking.
    void Connected();
    void Disconnected();

    float GetAxis(std::string_view axis) const;
    bool GetButton(std::string_view button) const;
    bool GetButtonDown(std::string_view button) const;
    bool GetButtonUp(std::string_view button) const;
    int ConnectedCount() const { return connected; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void BeginFrame();

    std::map<std::string, float, std::less<>> axes;
    std::set<std::string, std::less<>> held;
    std::set<std::string, std::less<>> down, up;
    std::set<std::string, std::less<>> nextDown, nextUp;
    std::set<std::string, std::less<>> tapsStarting, tapsEnding;
    int connected = 0;
    SystemId system;
};

}  // namespace sw
