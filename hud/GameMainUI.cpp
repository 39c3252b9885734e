#include "hud/GameMainUI.h"

#include "audio/SoundManager.h"
#include "config/Global.h"
#include "config/PropCfgExt.h"
#include "hud/BagLayout.h"
#include "hud/CDComponent.h"
#include "hud/HudLayout.h"
#include "hud/NetGraph.h"
#include "hud/UIBagPanel.h"
#include "hud/UIMall.h"
#include "hud/UIPlayerDetail.h"
#include "hud/UIRoleTop.h"
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/MsgBoxManager.h"
#include "screens/UISettingsPanel.h"
#include "world/GameScene.h"
#include "world/Role.h"

#include <cstdio>

namespace sw {

void GameMainUI::Awake() {
    gameScene = Handle<GameScene>(FindObjectOfType<GameScene>());
    // The number keys and the shoulders work the bag's shortcut bar.
    if (!SelectShortcut)
        SelectShortcut = [this](int n) {
            if (UIBagPanel* bag = BagPanel.Get()) bag->PickShortCut(n);
        };
    if (!CycleShortcut)
        CycleShortcut = [this](int step) {
            if (UIBagPanel* bag = BagPanel.Get()) bag->CycleShortCut(step);
        };
}

void GameMainUI::Watch(GameScene& scene) {
    gameScene = Handle<GameScene>(scene);
    Handle<GameMainUI> self(*this);
    SceneEvents& events = scene.Events;
    events.LocalRoleSet = [self](Role& role) {
        if (GameMainUI* hud = self.Get()) hud->OnLocalRoleSet(role);
    };
    events.PlayerDataChanged = [self] {
        if (GameMainUI* hud = self.Get()) hud->UpdatePlayerData();
    };
    events.BagChanged = [self](bool shortcutBarToo) {
        if (GameMainUI* hud = self.Get()) hud->RefreshBagPanel(shortcutBarToo);
    };
    events.MakeReply = [self](const protocol::PropMakeResp& resp) {
        GameMainUI* hud = self.Get();
        if (UIBagPanel* bag = hud ? hud->BagPanel.Get() : nullptr) bag->OnMakeProp(resp);
    };
    events.EntityAdded = [](BaseEntity& entity, const std::string& name) { UIRoleTop::Attach(entity, name); };
}

void GameMainUI::OnLocalRoleSet(Role& localRole) {
    Handle<Role> role(localRole);
    RegisterMoveCallBack(
        [role](glm::vec2 direction) {
            if (Role* r = role.Get()) r->LocalMove(direction);
        },
        [role] {
            if (Role* r = role.Get()) r->MoveStop();
        });
    RegisterOperateCallBack([role] {
        if (Role* r = role.Get()) r->Operate();
    });
    RegisterAttack([role] {
        if (Role* r = role.Get()) r->Attack();
    });
    // The role's own deselections (zombie form, the last food eaten) go through the HUD, so
    // the buttons lose the prop's icon along with the hand.
    Handle<GameMainUI> ui(*this);
    localRole.SelectNoProp = [ui] {
        if (GameMainUI* h = ui.Get()) h->SelectNewProp(nullptr);
    };
    // Operation and attack results change the bag: the open grid and the bar show it.
    localRole.RefreshBag = [ui] {
        if (GameMainUI* h = ui.Get()) h->RefreshBagPanel(true);
    };
}

void GameMainUI::RefreshBagPanel(bool shortcutBarToo) {
    UIBagPanel* bag = BagPanel.Get();
    if (!bag) return;
    bag->RefreshBag();
    if (shortcutBarToo) bag->RefreshShortCut();
}

void GameMainUI::OnEnable() {
    if (timersStarted) return;
    timersStarted = true;
    // Both texts are written as soon as the HUD shows, then on their periods.
    InvokeRepeating("SetPingTimeText", [this] { SetPingTimeText(); }, 0.0, PingPeriod);
    InvokeRepeating("UpdateFPS", [this] { UpdateFPS(); }, 0.0, FpsPeriod);
}

void GameMainUI::Update() {
    // The joystick's centre is where it stands on screen: taken again after a resize (a phone
    // turned) or a mirrored layout.
    if (Screen::Size() != laidOutFor) {
        laidOutFor = Screen::Size();
        FitToScreen();
        if (DirectionButton* stick = drtButton.Get(); stick && stick->HasStarted()) stick->ResetOrigin();
    }
}

void GameMainUI::FitToScreen() {
    const glm::vec2 screen = Screen::Units(GetEngine());
    HudLayout::FitControls(GetGameObject(), screen);
    if (UIBagPanel* bag = BagPanel.Get()) BagLayout::Fit(*bag, screen, leftHanded);
}

void GameMainUI::RegisterMoveCallBack(RoleMoveCallBack move, std::function<void()> stop) {
    if (DirectionButton* stick = drtButton.Get()) stick->RegisterRoleMoveCallBack(std::move(move), std::move(stop));
}

void GameMainUI::ShowIcons(const std::string& attackSprite, const std::string& operateSprite) {
    // A held prop's picture stands in for the button's own icon.
    for (auto [handle, sprite] : {std::pair{&atkBtnImage, &attackSprite}, {&opBtnImage, &operateSprite}})
        if (Image* image = handle->Get()) {
            image->Sprite = *sprite;
            if (GameObject* icon = image->GetGameObject().Find("Icon")) icon->SetActive(sprite->empty());
        }
}

void GameMainUI::SelectNewProp(const pbcomm::PropItem* item) {
    Role* role = gameScene ? gameScene->LocalRole() : nullptr;
    if (!item) {
        ShowIcons(atkDefaultSprite, opDefaultSprite);
        if (role) role->AddPropInHand(nullptr);
        return;
    }
    const pbcfg::PropCfg* cfg = Global::Instance().PropConfig.GetCfg(item->type());
    if (!cfg) {
        Log::Error("找不到道具" + std::to_string(item->type()));
        return;
    }
    const std::string icon = PropCfgExt::IconFolder + cfg->resname();
    ShowIcons(cfg->isweapon() ? icon : atkDefaultSprite, cfg->istool() ? icon : opDefaultSprite);
    if (role) role->AddPropInHand(cfg);
}

void GameMainUI::UpdatePlayerData() {
    if (UIPlayerDetail* detail = playerDetail.Get()) detail->UpdateData();
}

void GameMainUI::ShowCameraMask(bool show) {
    if (Image* mask = cameraMask.Get()) mask->GetGameObject().SetActive(show);
}

void GameMainUI::OnClickExitGame() {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->UIPlay(ESound::ShowMsgBox);
    MsgBoxManager* boxes = MsgBoxManager::Instance();
    if (!boxes) return;
    Handle<GameScene> scene = gameScene;
    boxes->ShowMsgBox(EMsgBoxType::Info, MsgParam("提  示", "确认离开游戏", [scene] {
                          if (GameScene* gs = scene.Get()) gs->ExitGame();
                      }),
                      true);
}

void GameMainUI::OnClickMallBtn() {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->UIPlay(ESound::ShowMsgBox);
    // The market is built on first use and hides itself.
    mallPanel = UIMall::Show(GetWorld()).GetGameObject().GetHandle();
}

void GameMainUI::OnClickBagBtn() {
    // Raises the bag panel, or lowers it when it is up.
    UIBagPanel* bag = BagPanel.Get();
    if (bag == nullptr) return;
    if (bag->IsUp())
        bag->OnClickMoveDown();
    else
        bag->OnClickMoveUp();
}

void GameMainUI::OnClickSettingsBtn() {
    if (UISettingsPanel* panel = settingsPanel.Get()) panel->Show(settings);
}

void GameMainUI::OnClickOpBtn() {
    const Client* hub = Client::Instance();
    const RoleInfoData* player = hub ? hub->PlayerData() : nullptr;
    if (CDComponent* cd = opCDComp.Get(); cd && player) cd->StartCounter(player->OperateCD());
    if (opCallback) opCallback();
}

void GameMainUI::OnClickAttackBtn() {
    const Client* hub = Client::Instance();
    const RoleInfoData* player = hub ? hub->PlayerData() : nullptr;
    if (CDComponent* cd = atkCDComp.Get(); cd && player) cd->StartCounter(player->AttackCD());
    if (attckCallback) attckCallback();
}

void GameMainUI::SetPingTimeText() {
    const Client* hub = Client::Instance();
    if (!hub) return;
    if (Text* text = pingTimeText.Get()) text->Value = std::to_string(hub->GetNetDelay()) + "ms";
}

void GameMainUI::UpdateFPS() {
    const float frame = static_cast<float>(GetTime().DeltaTime());
    if (!(frame > 0.0f)) return;
    // The general format: up to seven significant digits, no fixed decimals ("60", "59.88024").
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(1.0f / frame));
    if (Text* text = fpsTxt.Get()) text->Value = std::string("FPS:") + buffer;
}

void GameMainUI::ApplySettings(const GameSettings& next) {
    settings = next;
    settings.ApplySound();
    SetLeftHand(settings.LeftHand);
    if (NetGraph* graph = netGraph.Get()) graph->SetShown(settings.NetGraph);
}

void GameMainUI::ToggleNetGraph() {
    GameSettings next = settings;
    next.NetGraph = !next.NetGraph;
    ApplySettings(next);
    next.Save();
}

void GameMainUI::SetLeftHand(bool left) {
    if (left == leftHanded) return;
    leftHanded = left;
    HudLayout::MirrorControls(GetGameObject());
    HudLayout::PlaceNetGraph(GetGameObject(), leftHanded);
    FitToScreen();
    if (DirectionButton* stick = drtButton.Get(); stick && stick->HasStarted()) stick->ResetOrigin();
}

}  // namespace sw
