#include "screens/UISettingsPanel.h"

#include "audio/SoundManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/EscapeCloses.h"
#include "screens/LayoutKit.h"

#include <algorithm>

namespace sw {

namespace {

constexpr Color PanelColor{0.12f, 0.16f, 0.2f, 1};  // opaque: nothing behind shows through
constexpr Color LabelColor{0.95f, 0.95f, 0.9f, 1};

// One volume row at height fraction `y`: caption, "-" button, bar with its figure, "+" button.
void VolumeRow(World& world, GameObject& panel, const char* name, const char* caption, float y,
               UISettingsPanel& owner, bool music) {
    GameObject& row = LayoutKit::Rect(world, name, panel, Anchors::Row(y, 70, 30));
    LayoutKit::Label(world, "Caption", row, Anchors::At({0, 0.5f}, {150, 60}).WithPivot({0, 0.5f}), caption, 28,
                     LabelColor);
    Handle<UISettingsPanel> self(owner);
    Button& less = LayoutKit::TextButton(world, "Less", row, Anchors::At({0, 0.5f}, {60, 60}, {190, 0}), "-", 34);
    less.OnClick.AddListener([self, music] {
        if (UISettingsPanel* p = self.Get()) music ? p->ChangeMusic(-UISettingsPanel::VolumeStep)
                                                   : p->ChangeEffects(-UISettingsPanel::VolumeStep);
    });
    GameObject& barObject = LayoutKit::Rect(world, "Value", row, Anchors::Span({0, 0.5f}, {1, 0.5f}));
    auto& rect = *barObject.GetComponent<RectTransform>();
    rect.Layout.SizeDelta = {-400, 30};
    rect.Layout.AnchoredPosition = {60, 0};
    Bar& bar = barObject.AddComponent<Bar>();
    Text& figure = LayoutKit::Label(world, "Figure", barObject, Anchors::Span({0, 0}, {1, 1}), "100", 24, LabelColor);
    Button& more = LayoutKit::TextButton(world, "More", row, Anchors::At({1, 0.5f}, {60, 60}, {-40, 0}), "+", 34);
    more.OnClick.AddListener([self, music] {
        if (UISettingsPanel* p = self.Get()) music ? p->ChangeMusic(UISettingsPanel::VolumeStep)
                                                   : p->ChangeEffects(UISettingsPanel::VolumeStep);
    });
    (music ? owner.musicBar : owner.effectsBar) = Handle<Bar>(bar);
    (music ? owner.musicTxt : owner.effectsTxt) = Handle<Text>(figure);
}

}  // namespace

UISettingsPanel& UISettingsPanel::Create(World& world, GameObject& parent) {
    // A mask over the screen keeps taps off the HUD while the panel is open.
    Image& mask = LayoutKit::Panel(world, "SettingsPanel", parent, Anchors::Span({0, 0}, {1, 1}), {0, 0, 0, 0.45f});
    GameObject& root = mask.GetGameObject();
    UISettingsPanel& panel = root.AddComponent<UISettingsPanel>();
    Image& box = LayoutKit::Card(LayoutKit::Panel(world, "Box", root, Anchors::At({0.5f, 0.5f}, {640, 520}), PanelColor));
    GameObject& body = box.GetGameObject();
    LayoutKit::Label(world, "Title", body, Anchors::Row(0.9f, 60), "设  置", 34, LabelColor);
    VolumeRow(world, body, "Music", "音乐音量", 0.77f, panel, true);
    VolumeRow(world, body, "Effects", "音效音量", 0.63f, panel, false);
    Handle<UISettingsPanel> self(panel);
    Button& left = LayoutKit::TextButton(world, "LeftHandBtn", body, Anchors::At({0.5f, 0.49f}, {400, 64}), "左手操作: 关");
    left.OnClick.AddListener([self] {
        if (UISettingsPanel* p = self.Get()) p->ToggleLeftHand();
    });
    panel.leftHandTxt = Handle<Text>(left.GetGameObject().GetComponentInChildren<Text>());
    Button& graph = LayoutKit::TextButton(world, "NetGraphBtn", body, Anchors::At({0.5f, 0.36f}, {400, 64}), "网络信息: 关");
    graph.OnClick.AddListener([self] {
        if (UISettingsPanel* p = self.Get()) p->ToggleNetGraph();
    });
    panel.netGraphTxt = Handle<Text>(graph.GetGameObject().GetComponentInChildren<Text>());
    Button& graphics = LayoutKit::TextButton(world, "GraphicsBtn", body, Anchors::At({0.5f, 0.23f}, {400, 64}), "画面: 中");
    graphics.OnClick.AddListener([self] {
        if (UISettingsPanel* p = self.Get()) p->NextGraphics();
    });
    panel.graphicsTxt = Handle<Text>(graphics.GetGameObject().GetComponentInChildren<Text>());
    Button& close = LayoutKit::TextButton(world, "CloseBtn", body, Anchors::At({0.5f, 0.09f}, {220, 64}), "关闭");
    close.OnClick.AddListener([self] {
        if (UISettingsPanel* p = self.Get()) p->Hide();
    });
    EscapeCloses::Add(root, close);
    root.SetActive(false);
    return panel;
}

void UISettingsPanel::Show(const GameSettings& current) {
    settings = current;
    Refresh();
    GetGameObject().SetActive(true);
    if (SoundManager* sounds = SoundManager::Instance()) sounds->UIPlay(ESound::ShowMsgBox);
}

void UISettingsPanel::Hide() {
    GetGameObject().SetActive(false);
    if (SoundManager* sounds = SoundManager::Instance()) sounds->UIPlay(ESound::Click);
}

void UISettingsPanel::ChangeMusic(int delta) {
    settings.MusicVolume = std::clamp(settings.MusicVolume + delta, 0, 100);
    Commit();
}

void UISettingsPanel::ChangeEffects(int delta) {
    settings.EffectsVolume = std::clamp(settings.EffectsVolume + delta, 0, 100);
    Commit();
}

void UISettingsPanel::ToggleLeftHand() {
    settings.LeftHand = !settings.LeftHand;
    Commit();
}

void UISettingsPanel::ToggleNetGraph() {
    settings.NetGraph = !settings.NetGraph;
    Commit();
}

void UISettingsPanel::NextGraphics() {
    settings.Graphics = static_cast<EGraphicsQuality>((static_cast<int>(settings.Graphics) + 1) % 3);
    Commit();
}

void UISettingsPanel::Commit() {
    settings.Save();
    settings.ApplySound();
    settings.ApplyGraphics(GetEngine());
    Refresh();
    if (OnChanged) OnChanged(settings);
}

void UISettingsPanel::Refresh() {
    if (Bar* bar = musicBar.Get()) bar->SetValue(static_cast<float>(settings.MusicVolume) / 100.0f);
    if (Bar* bar = effectsBar.Get()) bar->SetValue(static_cast<float>(settings.EffectsVolume) / 100.0f);
    if (Text* t = musicTxt.Get()) t->Value = std::to_string(settings.MusicVolume);
    if (Text* t = effectsTxt.Get()) t->Value = std::to_string(settings.EffectsVolume);
    if (Text* t = leftHandTxt.Get()) t->Value = settings.LeftHand ? "左手操作: 开" : "左手操作: 关";
    if (Text* t = netGraphTxt.Get()) t->Value = settings.NetGraph ? "网络信息: 开" : "网络信息: 关";
    static constexpr const char* kGraphicsNames[] = {"画面: 低", "画面: 中", "画面: 高"};
    if (Text* t = graphicsTxt.Get()) t->Value = kGraphicsNames[static_cast<int>(settings.Graphics)];
}

}  // namespace sw
