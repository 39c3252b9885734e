// The settings panel, opened from the HUD and from the lobby: music and effects volume in
// steps of 10, the left-hand layout, the net graph and the graphics quality (low, medium,
// high in turn). Every change is stored at once and
// handed to OnChanged, so it takes effect while the panel is still open.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "screens/GameSettings.h"

#include <functional>

namespace sw {

class Bar;
class Text;
class World;

class UISettingsPanel : public Component {
public:
    static constexpr int VolumeStep = 10;

    Handle<Bar> musicBar, effectsBar;
    Handle<Text> musicTxt, effectsTxt, leftHandTxt, netGraphTxt, graphicsTxt;
    // Runs after each change has been stored (the HUD re-lays itself out; the volumes are
    // applied by the panel itself).
    std::function<void(const GameSettings&)> OnChanged;

    // The panel "SettingsPanel" (hidden) under `parent`, centred, with its rows and buttons.
    static UISettingsPanel& Create(World& world, GameObject& parent);

    void Show(const GameSettings& current);
    void Hide();
    void ChangeMusic(int delta);
    void ChangeEffects(int delta);
    void ToggleLeftHand();
    void ToggleNetGraph();
    void NextGraphics();
    const GameSettings& Current() const { return settings; }

private:
    void Commit();
    void Refresh();

    GameSettings settings;
};

}  // namespace sw
