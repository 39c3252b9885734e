// What the game scene announces to the in-room interface, which knows the world but is not known
// by it. The island builder sets each callback once (app/IslandScene.cpp through the HUD's
// GameMainUI::Watch); an unset callback is simply not called, so a scene runs without any HUD.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace protocol {
class PropMakeResp;
}

namespace sw {

class BaseEntity;
class Engine;
class Role;

struct SceneEvents {
    // The local player's role was made; the HUD routes its joystick and buttons to it.
    std::function<void(Role&)> LocalRoleSet;
    // The local player's data (bars, level, form) changed.
    std::function<void()> PlayerDataChanged;
    // The bag's contents changed; `shortcutBarToo` when the shortcut bar must be redrawn as well.
    std::function<void(bool shortcutBarToo)> BagChanged;
    // The server's answer to a crafting request.
    std::function<void(const protocol::PropMakeResp&)> MakeReply;
    // An entity was made and named: the interface gives it its overhead label (stored back in
    // BaseEntity::uiTop, which goes with the entity's death or removal).
    std::function<void(BaseEntity&, const std::string& name)> EntityAdded;
    // Leave the island for a scene of the front-end (through its loading screen).
    std::function<void(Engine&, std::string_view scene)> LeaveTo;

    template <class Callback, class... Args>
    static void Announce(const Callback& callback, Args&&... args) {
        if (callback) callback(std::forward<Args>(args)...);
    }
};

}  // namespace sw
