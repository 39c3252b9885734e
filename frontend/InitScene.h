// Controller of the start-up scene: loads the configuration, keeps the screen awake and waits
// for the hub's version check before opening the login scene (registered device) or the
// registration scene. A profile found damaged is reset, and a box says so (and where the
// damaged files are) before the registration scene opens.
#pragma once

#include "platform/core/Component.h"

#include <string_view>

namespace sw {

class Image;

class InitScene : public Component {
public:
    static constexpr std::string_view DamagedTitle = "提示";
    static constexpr std::string_view DamagedText = "本地存档已损坏，已重置；损坏的文件已移到：";

    // For the logo animation to call when it ends; the switch does not wait for it.
    void LogoAnimeDone() { bLogoAnimeDone = true; }
    // Called by the hub when the server accepts the client version.
    void NetVerChecked() { bNetVerChecked = true; }

    bool LogoAnimeDoneFlag() const { return bLogoAnimeDone; }
    bool NetVerCheckedFlag() const { return bNetVerChecked; }
    // The configuration loaded and the start-up routine is running.
    bool IsStarted() const { return started; }

    Handle<Image> logo;

protected:
    void Start() override;

private:
    Routine StartUp();

    bool bLogoAnimeDone = false;
    bool bNetVerChecked = false;
    bool started = false;
};

}  // namespace sw
