#include "hud/HudLayout.h"

#include "hud/BagLayout.h"
#include "hud/CDComponent.h"
#include "hud/DirectionButton.h"
#include "hud/GameMainUI.h"
#include "hud/HudHints.h"
#include "hud/HudInput.h"
#include "hud/NetGraph.h"
#include "hud/UIBagPanel.h"
#include "hud/UIPlayerDetail.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/LayoutKit.h"
#include "screens/UISettingsPanel.h"

namespace sw {

namespace {

constexpr Color TextColor{1, 1, 1, 1};
constexpr Color ActionColor{0.85f, 0.78f, 0.55f, 0.92f};
constexpr Color OverlayColor{0, 0, 0, 0.6f};

// An action button: its picture (the default one is a plain disc colour, a prop icon replaces
// it), a caption, and its cooldown overlay laid over the whole button.
Button& ActionButton(World& world, const char* name, GameObject& parent, const Anchors& anchors, const char* caption,
                     Handle<Image>* picture, Handle<CDComponent>* cd) {
    Image& image = LayoutKit::Panel(world, name, parent, anchors, ActionColor);
    GameObject& object = image.GetGameObject();
    Button& button = object.AddComponent<Button>();
    Text& label = LayoutKit::Label(world, "Label", object, Anchors::Row(0.16f, 40), caption, 28, Color::Black());
    label.Alignment = ETextAlign::MiddleCenter;
    if (picture) *picture = Handle<Image>(image);
    if (cd) {
        Image& overlay = LayoutKit::Panel(world, "CD", object, Anchors::Span({0, 0}, {1, 1}), OverlayColor);
        overlay.FillMethod = EFillMethod::Radial360;
        overlay.RaycastTarget = false;
        CDComponent& counter = overlay.GetGameObject().AddComponent<CDComponent>();
        counter.curBtn = Handle<Button>(button);
        overlay.GetGameObject().SetActive(false);
        *cd = Handle<CDComponent>(counter);
    }
    return button;
}

Bar& DetailBar(World& world, const char* name, GameObject& parent, float y, const char* caption, Color fill) {
    GameObject& row = LayoutKit::Rect(world, name, parent, Anchors::Row(y, 30));
    LayoutKit::Label(world, "Caption", row, Anchors::At({0, 0.5f}, {70, 30}).WithPivot({0, 0.5f}), caption, 22, TextColor);
    GameObject& barObject = LayoutKit::Rect(world, "Bar", row, Anchors::Span({0, 0}, {1, 1}));
    auto* rect = barObject.GetComponent<RectTransform>();
    rect->Layout.SizeDelta = {-80, -8};
    rect->Layout.AnchoredPosition = {40, 0};
    Bar& bar = barObject.AddComponent<Bar>();
    bar.FillColor = fill;
    bar.SetValue(1.0f);
    return bar;
}

}  // namespace

GameMainUI& HudLayout::Build(World& world, GameObject& layer) {
    GameObject& root = LayoutKit::Rect(world, "GameMainUI", layer, Anchors::Span({0, 0}, {1, 1}));
    GameMainUI& hud = root.AddComponent<GameMainUI>();

    // Drawn first: the mask over the view, below every control.
    Image& mask = LayoutKit::Panel(world, "CameraMask", root, Anchors::Span({0, 0}, {1, 1}), {0, 0, 0, 0.5f});
    mask.RaycastTarget = false;
    mask.GetGameObject().SetActive(false);
    hud.cameraMask = Handle<Image>(mask);

    // Top-left: the player detail.
    Image& detailBack = LayoutKit::Panel(world, "PlayerDetail", root,
                                         Anchors::At({0, 1}, {360, 150}, {10, -10}).WithPivot({0, 1}), {0, 0, 0, 0.45f});
    GameObject& detail = detailBack.GetGameObject();
    UIPlayerDetail& player = detail.AddComponent<UIPlayerDetail>();
    Text& gold = LayoutKit::Label(world, "Gold", detail, Anchors::At({0, 1}, {160, 34}, {12, -8}).WithPivot({0, 1}), "0", 26,
                                  {1, 0.85f, 0.3f, 1});
    Text& gem = LayoutKit::Label(world, "Gem", detail, Anchors::At({1, 1}, {160, 34}, {-12, -8}).WithPivot({1, 1}), "0", 26,
                                 {0.5f, 0.85f, 1, 1});
    gold.Alignment = ETextAlign::MiddleLeft;
    gem.Alignment = ETextAlign::MiddleRight;
    player.goldTxt = Handle<Text>(gold);
    player.gemTxt = Handle<Text>(gem);
    player.health = Handle<Bar>(DetailBar(world, "Health", detail, 0.56f, "生命", {0.85f, 0.2f, 0.2f, 1}));
    player.hunger = Handle<Bar>(DetailBar(world, "Hunger", detail, 0.34f, "饥饿", {0.9f, 0.6f, 0.2f, 1}));
    player.thirst = Handle<Bar>(DetailBar(world, "Thirst", detail, 0.12f, "口渴", {0.25f, 0.55f, 0.95f, 1}));
    hud.playerDetail = Handle<UIPlayerDetail>(player);

    // Under the top-right buttons: the ping and the frame rate (clear of the detail on a narrow screen).
    Text& ping = LayoutKit::Label(world, "PingTime", root, Anchors::At({1, 1}, {150, 32}, {-250, -96}), "0ms", 24, TextColor);
    Text& fps = LayoutKit::Label(world, "Fps", root, Anchors::At({1, 1}, {170, 32}, {-95, -96}), "FPS:", 24, TextColor);
    hud.pingTimeText = Handle<Text>(ping);
    hud.fpsTxt = Handle<Text>(fps);

    // Top-right: leave, market, settings.
    Handle<GameMainUI> self(hud);
    Button& exit = LayoutKit::TextButton(world, "ExitBtn", root, Anchors::At({1, 1}, {100, 56}, {-60, -38}), "离开", 26);
    exit.OnClick.AddListener([self] {
        if (GameMainUI* h = self.Get()) h->OnClickExitGame();
    });
    Button& mall = LayoutKit::TextButton(world, "MallBtn", root, Anchors::At({1, 1}, {100, 56}, {-170, -38}), "商城", 26);
    mall.OnClick.AddListener([self] {
        if (GameMainUI* h = self.Get()) h->OnClickMallBtn();
    });
    Button& settingsBtn =
        LayoutKit::TextButton(world, "SettingsBtn", root, Anchors::At({1, 1}, {100, 56}, {-280, -38}), "设置", 26);
    settingsBtn.OnClick.AddListener([self] {
        if (GameMainUI* h = self.Get()) h->OnClickSettingsBtn();
    });
    hud.exitBtn = Handle<Button>(exit);
    hud.mallBtn = Handle<Button>(mall);
    hud.settingsBtn = Handle<Button>(settingsBtn);

    // Bottom: the controls, mirrored together for the left hand: the joystick in the left
    // column, the action buttons stacked in the right one, both clear of the bag's bar along the
    // bottom edge and of the raised bag between them (FitControls lifts them over it on an
    // upright screen, where there is no room beside it).
    GameObject& controls = LayoutKit::Rect(world, "Controls", root, Anchors::Span({0, 0}, {1, 1}));
    Image& pad = LayoutKit::Panel(world, "Joystick", controls, Anchors::At({0, 0}, {240, 240}, {170, 250}),
                                  {1, 1, 1, 0.18f});
    DirectionButton& stick = pad.GetGameObject().AddComponent<DirectionButton>();
    Image& knob = LayoutKit::Panel(world, "Knob", pad.GetGameObject(), Anchors::At({0.5f, 0.5f}, {110, 110}),
                                   {1, 1, 1, 0.55f});
    knob.RaycastTarget = false;
    stick.followerTran = Handle<RectTransform>(knob.GetGameObject().GetComponent<RectTransform>());
    stick.background = Handle<Image>(pad);
    stick.joystickSprite = Handle<Image>(knob);
    hud.drtButton = Handle<DirectionButton>(stick);

    Button& attack = ActionButton(world, "AttackBtn", controls, Anchors::At({1, 0}, {180, 180}, {-140, 220}), "攻击",
                                  &hud.atkBtnImage, &hud.atkCDComp);
    attack.OnClick.AddListener([self] {
        if (GameMainUI* h = self.Get()) h->OnClickAttackBtn();
    });
    Button& operate = ActionButton(world, "OperateBtn", controls, Anchors::At({1, 0}, {140, 140}, {-140, 400}), "采集",
                                   &hud.opBtnImage, &hud.opCDComp);
    operate.OnClick.AddListener([self] {
        if (GameMainUI* h = self.Get()) h->OnClickOpBtn();
    });
    Button& bag = ActionButton(world, "BagBtn", controls, Anchors::At({1, 0}, {110, 110}, {-140, 545}), "背包", nullptr,
                               nullptr);
    bag.OnClick.AddListener([self] {
        if (GameMainUI* h = self.Get()) h->OnClickBagBtn();
    });
    hud.atkBtn = Handle<Button>(attack);
    hud.opBtn = Handle<Button>(operate);
    hud.bagBtn = Handle<Button>(bag);

    NetGraph& graph = NetGraph::Create(world, root);
    graph.panel->GetComponent<RectTransform>()->Layout.AnchoredPosition = {10, -170};
    hud.netGraph = Handle<NetGraph>(graph);

    // Last, so it is drawn above everything of the HUD.
    UISettingsPanel& settings = UISettingsPanel::Create(world, root);
    settings.OnChanged = [self](const GameSettings& next) {
        if (GameMainUI* h = self.Get()) h->ApplySettings(next);
    };
    hud.settingsPanel = Handle<UISettingsPanel>(settings);

    // The bag panel lives with the HUD: it fills its grid, collects its slots and rises as the
    // room starts, so the shortcut bar and the number keys work before anything is pressed.
    UIBagPanel& bagPanel = BagLayout::BuildBagPanel(world);
    FitControls(root, Screen::Size(world.GetEngine()));
    hud.BagPanel = Handle<UIBagPanel>(bagPanel);
    bagPanel.onSelectProp = [self](const pbcomm::PropItem* item) {
        if (GameMainUI* h = self.Get()) h->SelectNewProp(item);
    };

    // The hints of the first hour: beside the operate button, on the bars, the guide line.
    HudHints::Build(world, root, hud);

    root.AddComponent<HudInput>();
    hud.ApplySettings(GameSettings::Load());
    return hud;
}

void HudLayout::FitControls(GameObject& hudRoot, glm::vec2 screen) {
    GameObject* controls = hudRoot.Find("Controls");
    auto* rect = controls ? controls->GetComponent<RectTransform>() : nullptr;
    if (!rect) return;
    const float lift = screen.x < BagLayout::SideBySideWidth ? BagLayout::PanelHeight - ControlsBottom + 10 : 0;
    rect->SetOffsetMin({rect->OffsetMin().x, lift});
}

void HudLayout::MirrorControls(GameObject& hudRoot) {
    GameObject* controls = hudRoot.Find("Controls");
    if (!controls) return;
    for (GameObject* child : controls->GetChildren()) {
        auto* rect = child->GetComponent<RectTransform>();
        if (!rect) continue;
        RectLayout& l = rect->Layout;
        const float minX = l.AnchorMin.x;
        l.AnchorMin.x = 1.0f - l.AnchorMax.x;
        l.AnchorMax.x = 1.0f - minX;
        l.Pivot.x = 1.0f - l.Pivot.x;
        l.AnchoredPosition.x = -l.AnchoredPosition.x;
    }
}

}  // namespace sw
