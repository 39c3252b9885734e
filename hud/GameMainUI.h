// The HUD of the island scene: the joystick, the attack and operate buttons with their
// cooldown overlays, the player detail, the ping and frame-rate texts, the exit, market, bag
// and settings buttons, the net graph. It turns touches, keys and pad buttons into calls on
// the local role and shows what the player state and the hub hold; it decides nothing.
#pragma once

#include "hud/DirectionButton.h"
#include "pbcomm.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "screens/GameSettings.h"

#include <functional>
#include <string>

namespace sw {

class Button;
class CDComponent;
class GameScene;
class Image;
class NetGraph;
class Role;
class Text;
class UIBagPanel;
class UIPlayerDetail;
class UISettingsPanel;

class GameMainUI : public Component {
public:
    static constexpr double PingPeriod = 3.0;
    static constexpr double FpsPeriod = 0.5;

    Handle<Text> pingTimeText;
    // The bag panel, built with the HUD (it rises as the room starts).
    Handle<UIBagPanel> BagPanel;
    Handle<Text> fpsTxt;
    Handle<UIPlayerDetail> playerDetail;
    Handle<Image> cameraMask;
    Handle<DirectionButton> drtButton;
    Handle<GameObject> mallPanel;  // the market, once the market button has opened it
    Handle<Image> atkBtnImage, opBtnImage;
    Handle<CDComponent> atkCDComp, opCDComp;
    std::function<void()> opCallback, attckCallback;
    Handle<GameScene> gameScene;

    // Controls the keys and the pad press (set by the layout).
    Handle<Button> atkBtn, opBtn, exitBtn, mallBtn, bagBtn, settingsBtn;
    std::string atkDefaultSprite, opDefaultSprite;
    Handle<NetGraph> netGraph;
    Handle<UISettingsPanel> settingsPanel;
    // The shortcut bar: pick slot n (1..9) / move the pick by ±1. Set by the bag's bar.
    std::function<void(int)> SelectShortcut;
    std::function<void(int)> CycleShortcut;

    // Subscribes to what `scene` announces: the local role's controls, the player's bars, the
    // bag and crafting panels, the overhead labels.
    void Watch(GameScene& scene);
    void RegisterMoveCallBack(RoleMoveCallBack move, std::function<void()> stop);
    void RegisterAttack(std::function<void()> callback) { attckCallback = std::move(callback); }
    void RegisterOperateCallBack(std::function<void()> callback) { opCallback = std::move(callback); }
    // The held prop on the action buttons and in the local role's hand; none empties both.
    void SelectNewProp(const pbcomm::PropItem* item);
    void UpdatePlayerData();
    void ShowCameraMask(bool show);

    void OnClickExitGame();
    void OnClickMallBtn();
    void OnClickOpBtn();
    void OnClickAttackBtn();
    void OnClickBagBtn();
    void OnClickSettingsBtn();

    void SetPingTimeText();
    void UpdateFPS();

    // The settings as they are now, and applying new ones (layout, graph, volumes) at once.
    const GameSettings& Settings() const { return settings; }
    void ApplySettings(const GameSettings& next);
    void ToggleNetGraph();
    bool IsLeftHanded() const { return leftHanded; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void OnLocalRoleSet(Role& role);
    void RefreshBagPanel(bool shortcutBarToo);
    void SetLeftHand(bool left);
    // The controls and the bag panel placed for the screen as it is now (size, hand).
    void FitToScreen();
    void ShowIcons(const std::string& attackSprite, const std::string& operateSprite);

    GameSettings settings;
    glm::vec2 laidOutFor{0, 0};
    bool leftHanded = false;
    bool timersStarted = false;
};

}  // namespace sw
