#include "frontend/LobbyLayout.h"

#include "audio/SoundManager.h"
#include "frontend/Lobby.h"
#include "frontend/RoomItem.h"
#include "frontend/UIMailItem.h"
#include "frontend/UIMailPanel.h"
#include "frontend/UIRelivePanel.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "screens/EscapeCloses.h"
#include "screens/GameSettings.h"
#include "screens/LayoutKit.h"
#include "screens/UISettingsPanel.h"

namespace sw {

namespace {

constexpr Color Backdrop{0.16f, 0.36f, 0.42f, 1};
constexpr Color BarColor{0.10f, 0.22f, 0.27f, 1};
constexpr Color PanelColor{0.95f, 0.92f, 0.82f, 1};
constexpr Color ItemColor{0.85f, 0.78f, 0.55f, 1};
// Serves as both the entry's own size and the grid's cell size. Two columns with the 16 gap take
// 320 + 16 + 320 = 656, which fits a 720-wide screen.
constexpr glm::vec2 RoomCell{320, 84};
// Only a starting size: UIMailPanel::Start rescales the grid's cells to the content's width and
// keeps this ratio.
constexpr glm::vec2 MailCell{600, 56};

// A room entry: a button with its name text. The template and every entry share this shape.
GameObject& MakeRoomEntry(World& world, GameObject& content, std::string name) {
    Image& back = LayoutKit::Panel(world, std::move(name), content, Anchors::At({0, 1}, RoomCell), ItemColor);
    GameObject& entry = back.GetGameObject();
    // The button has to sit on the entry itself, because RoomItem::Init finds it with GetComponent
    // on its own object.
    entry.AddComponent<Button>();
    Text& label = LayoutKit::Label(world, "RoomName", entry, Anchors::Span({0, 0}, {1, 1}), "", 30);
    entry.AddComponent<RoomItem>().roomNameText = &label;
    return entry;
}

GameObject& MakeMailLine(World& world, GameObject& content, std::string name, const Text* look) {
    Text& line = LayoutKit::Label(world, std::move(name), content, Anchors::At({0, 1}, MailCell), "", 26);
    // The template is made with no look to copy. A copy takes the template's text as well, so a
    // line whose prop has no configuration still shows that text, since UIMailItem::Init then
    // leaves it alone.
    if (look) {
        line.Value = look->Value;
        line.Color = look->Color;
        line.FontSize = look->FontSize;
        line.Alignment = look->Alignment;
    }
    // UIMailItem's format string colours its values with <color> tags, which would show as plain
    // characters without rich text.
    line.RichText = true;
    line.GetGameObject().AddComponent<UIMailItem>().text = &line;
    return line.GetGameObject();
}

}  // namespace

RoomItem& LobbyLayout::BuildRoomItem(GameObject& content) {
    // The dereference holds because MakeRoomEntry adds the RoomItem before it returns.
    return *MakeRoomEntry(content.GetWorld(), content, "RoomItem").GetComponent<RoomItem>();
}

UIMailItem& LobbyLayout::BuildMailItem(GameObject& content, const Text& itemTemplate) {
    return *MakeMailLine(content.GetWorld(), content, "MailItem", &itemTemplate).GetComponent<UIMailItem>();
}

void LobbyLayout::BuildLobby(Engine& engine) {
    World& world = engine.GetWorld();
    SoundManager::Create(world);
    GameObject& layer = LayoutKit::Layer(world, "Canvas");
    GameObject& back =
        LayoutKit::Panel(world, "Background", layer, Anchors::Span({0, 0}, {1, 1}), Backdrop).GetGameObject();
    GameObject& controller = world.CreateGameObject("Lobby");
    Lobby& lobby = controller.AddComponent<Lobby>();

    // Player panel: a strip along the top, two rows so it fits a narrow phone screen.
    Anchors top = Anchors::Row(1, 160).WithPivot({0.5f, 1});
    GameObject& player = LayoutKit::Panel(world, "PlayerPanel", back, top, BarColor).GetGameObject();
    // Anchored to the panel's edges and middle, so the widths below fit a 720-pixel screen.
    const Anchors left = Anchors::At({0, 0.72f}, {260, 56}, {20, 0}).WithPivot({0, 0.5f});
    lobby.playerName = &LayoutKit::Label(world, "PlayerName", player, left, "", 32, Color::White());
    LayoutKit::Label(world, "GemLabel", player, Anchors::At({0.55f, 0.72f}, {80, 56}, {-50, 0}), "宝石", 26,
                     Color::White());
    lobby.gemCount = &LayoutKit::Label(world, "GemCount", player, Anchors::At({0.55f, 0.72f}, {100, 56}, {40, 0}),
                                       "0", 30, Color::White());
    // The alive/dead state ("存活", "死亡") and the settings button share the right end.
    const Anchors right = Anchors::At({1, 0.72f}, {90, 56}, {-130, 0}).WithPivot({1, 0.5f});
    lobby.IsDead = &LayoutKit::Label(world, "IsDead", player, right, "", 30);
    const Anchors roomLabel = Anchors::At({0, 0.25f}, {320, 56}, {20, 0}).WithPivot({0, 0.5f});
    lobby.inRoomName = &LayoutKit::Label(world, "InRoomName", player, roomLabel, std::string(Lobby::InRoomLabel), 28,
                                         Color::White());
    const Anchors relivePlace = Anchors::At({1, 0.25f}, {150, 60}, {-190, 0}).WithPivot({1, 0.5f});
    lobby.reliveBtn = &LayoutKit::TextButton(world, "ReliveBtn", player, relivePlace, "复活", 26);
    const Anchors mailPlace = Anchors::At({1, 0.25f}, {150, 60}, {-20, 0}).WithPivot({1, 0.5f});
    lobby.mailBtn = &LayoutKit::TextButton(world, "MailBtn", player, mailPlace, "消息", 26);

    // Room list: the rest of the screen, two columns of entries.
    Anchors listArea = Anchors::Span({0, 0}, {1, 1}, 20);
    listArea.Size.y -= 160;
    listArea.Position.y = -80;
    // It scrolls when the rooms outgrow it.
    GameObject& content =
        LayoutKit::ScrollGrid(world, "RoomList", back, listArea, RoomCell, {16, 16}, 2).GetGameObject();
    lobby.roomContent = &content;
    GameObject& roomTemplate = MakeRoomEntry(world, content, "RoomItemTemplate");
    roomTemplate.GetComponent<Button>()->Interactable = false;
    roomTemplate.GetComponent<RoomItem>()->roomNameText->Value = "...";
    lobby.roomItemPrefab = &roomTemplate;

    // Restart panel: shown when a dead player picks a room.
    GameObject& relive =
        LayoutKit::Card(LayoutKit::Panel(world, "RelivePanel", back, Anchors::At({0.5f, 0.5f}, {600, 340}), PanelColor))
            .GetGameObject();
    LayoutKit::Label(world, "Title", relive, Anchors::Row(0.8f, 60), "你已死亡", 36);
    LayoutKit::Label(world, "Tip", relive, Anchors::Row(0.6f, 50), "是否在该区域重新开始?", 28);
    // What the restart costs, written when the panel shows.
    Text& cost = LayoutKit::Label(world, "Cost", relive, Anchors::Row(0.43f, 40), "", 24, {1, 0.85f, 0.3f, 1});
    Button& restart = LayoutKit::TextButton(world, "RestartBtn", relive, Anchors::At({0.28f, 0.22f}, {220, 80}), "重新开始");
    Button& closeRelive = LayoutKit::TextButton(world, "CloseBtn", relive, Anchors::At({0.72f, 0.22f}, {220, 80}), "关闭");
    EscapeCloses::Add(relive, closeRelive);
    UIRelivePanel& relivePanel = relive.AddComponent<UIRelivePanel>();
    relivePanel.lobby = &lobby;
    relivePanel.costText = Handle<Text>(cost);
    restart.OnClick.AddListener([panel = Handle<UIRelivePanel>(&relivePanel)] {
        if (panel) panel->OnClickRestart();
    });
    closeRelive.OnClick.AddListener([panel = Handle<UIRelivePanel>(&relivePanel)] {
        if (panel) panel->OnClickClose();
    });
    relive.SetActive(false);
    lobby.relivePanel = &relivePanel;

    // Mail panel: the sold-goods notices, one line each.
    GameObject& mail =
        LayoutKit::Card(LayoutKit::Panel(world, "MailPanel", back, Anchors::Span({0.05f, 0.15f}, {0.95f, 0.8f}), PanelColor))
            .GetGameObject();
    LayoutKit::Label(world, "Title", mail, Anchors::Row(1, 60, 20).WithPosition({0, -40}), "消息", 34);
    Anchors viewArea = Anchors::Span({0, 0}, {1, 1}, 24);
    viewArea.Size.y -= 160;
    viewArea.Position.y = 10;
    // The notices scroll inside the panel when there are more than it shows.
    GridLayout& mailGrid = LayoutKit::ScrollGrid(world, "View", mail, viewArea, MailCell, {0, 8});
    GameObject& mailContent = mailGrid.GetGameObject();
    Text& itemTemplate = *MakeMailLine(world, mailContent, "Item", nullptr).GetComponent<Text>();
    Button& closeMail = LayoutKit::TextButton(world, "CloseBtn", mail, Anchors::At({0.5f, 0}, {220, 72}, {0, 56}), "关闭");
    UIMailPanel& mailPanel = mail.AddComponent<UIMailPanel>();
    mailPanel.viewContent = &mailGrid;
    mailPanel.itemPrefab = &itemTemplate;
    closeMail.OnClick.AddListener([panel = Handle<UIMailPanel>(&mailPanel)] {
        if (panel) panel->OnClickClose();
    });
    EscapeCloses::Add(mail, closeMail);
    mail.SetActive(false);
    lobby.mailPanel = &mail;

    lobby.rightPanelList = {Handle<GameObject>(&relive), Handle<GameObject>(&mail)};
    lobby.Bind();

    // Settings: a button at the player panel's right end, and the panel above everything.
    UISettingsPanel& settings = UISettingsPanel::Create(world, layer);
    const Anchors settingsPlace = Anchors::At({1, 0.72f}, {100, 52}, {-20, 0}).WithPivot({1, 0.5f});
    Button& settingsBtn = LayoutKit::TextButton(world, "SettingsBtn", player, settingsPlace, "设置", 26);
    settingsBtn.OnClick.AddListener([panel = Handle<UISettingsPanel>(&settings)] {
        if (panel) panel->Show(GameSettings::Load());
    });
    GameSettings::Load().ApplySound();
}

}  // namespace sw
