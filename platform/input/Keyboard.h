// Keyboard state of one engine: which keys are held and which went down or up during the
// current frame. Backends (the desktop window, the driver's `key` request) report presses;
// game code asks GetKey / GetKeyDown / GetKeyUp. Key names are SDL's ("Escape", "Return",
// "F1", "A", "Left"...). Lives as a component on a hidden object kept across scenes, made on
// first use, like the audio system.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

#include <set>
#include <string>
#include <string_view>

namespace sw {

class Keyboard : public Component {
public:
    static Keyboard& Of(Engine& engine);

    void Press(std::string_view key);
    void Release(std::string_view key);
    // A press and its release (the driver's `key`): down in the next frame, up in the one after.
    void Tap(std::string_view key);

    bool GetKey(std::string_view key) const;
    bool GetKeyDown(std::string_view key) const;
    bool GetKeyUp(std::string_view key) const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // Keys reported between two frames belong to the next frame; the sets of the frame that
    // ended are cleared when the next one begins.
    void BeginFrame();

    std::set<std::string, std::less<>> held;
    std::set<std::string, std::less<>> down, up;
    std::set<std::string, std::less<>> nextDown, nextUp;
    std::set<std::string, std::less<>> tapsStarting, tapsEnding;
    SystemId system;
};

}  // namespace sw
