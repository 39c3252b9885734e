// The lobby against the test server: the player panel, the room list, entering a room or
// restarting in it, and the mail panel.
#include "config/Global.h"
#include "frontend/FrontendScenes.h"
#include "frontend/UIMailItem.h"
#include "net/Client.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTree.h"
#include "tests/frontend/FrontendFixture.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace sw::test {
namespace {

// The bases that end in a slash take a child name directly. Relive and Mail name the panels
// themselves, so what is joined to them starts with a slash.
constexpr std::string_view Player = "Lobby/Canvas/Background/PlayerPanel/";
constexpr std::string_view Rooms = "Lobby/Canvas/Background/RoomList/Content/";
constexpr std::string_view Relive = "Lobby/Canvas/Background/RelivePanel";
constexpr std::string_view Mail = "Lobby/Canvas/Background/MailPanel";
constexpr std::string_view MailContent = "Lobby/Canvas/Background/MailPanel/View/Content/";

std::string At(std::string_view base, std::string_view rest) { return std::string(base) + std::string(rest); }
// Room(5) gives "Lobby/Canvas/Background/RoomList/Content/Room5", the entry button of that room.
std::string Room(int id) { return At(Rooms, "Room" + std::to_string(id)); }

// The starting record for these tests: health above zero means alive, and room 0 means the player
// is in no room. Gold 7 and online time 5000 are checked again after a normal entry, so changing
// them here changes those expectations.
gatemsg::RoleData Alive(int roomId = 0) {
    gatemsg::RoleData role;
    role.set_playername("阿强");
    role.set_gem(12);
    role.set_gold(7);
    role.set_curblood(80);
    role.set_hunger(1);
    role.set_onlinetime(5000);
    role.set_spaceid(roomId);
    return role;
}

// Differs from Alive in health alone, which is what the lobby's dead state is tested with.
gatemsg::RoleData Dead(int roomId) {
    gatemsg::RoleData role = Alive(roomId);
    role.set_curblood(0);
    return role;
}

// The configured name of a game type; a missing record fails the test instead of crashing it.
std::string TypeName(pbcomm::EGameType type) {
    const pbcfg::RoomCfg* cfg = Global::Instance().RoomConfig.GetCfg(type);
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_NE(cfg, nullptr) << "no room record for game type " << static_cast<int>(type);
    return cfg ? cfg->name() : std::string("<no room record>");
}

class LobbyTest : public FrontendFixture {
protected:
    // Answers the lobby's room list request.
    void ListRooms(const std::vector<std::pair<int, int>>& idAndType) {
        // The lobby's own request is taken first, so a later Expect for the same command waits for
        // a new one. The list passed in must not be empty, as its first entry is the one waited
        // for below.
        ASSERT_TRUE(Expect(protocol::ReqRoomInfos));
        roommsg::LobbyInfo info;
        for (auto [id, type] : idAndType) {
            auto* room = info.add_rooms();
            room->set_id(id);
            room->set_type(static_cast<pbcomm::EGameType>(type));
        }
        Reply(protocol::ReqRoomInfos, info);
        ASSERT_TRUE(StepUntil([&] { return UiTree::Find(GetWorld(), Room(idAndType.front().first)).has_value(); }));
    }
    // Room entry buttons in the order they are shown.
    std::vector<std::string> ShownRooms() {
        std::vector<std::string> out;
        // Visibility is not checked, so rooms scrolled out of the list count too; the kind keeps
        // out the labels inside the buttons.
        for (const auto& e : UiTree::Elements(GetWorld()))
            if (e.Kind == "button" && e.Path.starts_with(Rooms)) out.push_back(e.Path.substr(Rooms.size()));
        return out;
    }
    Client& Hub() { return *Client::Instance(); }
    ScrollView& View(std::string_view path) {
        auto e = UiTree::Find(GetWorld(), path);
        EXPECT_TRUE(e && e->ScrollPart) << path;
        return *e->Object->GetComponent<ScrollView>();
    }
    // The visible elements under `prefix` whose visible part leaves `area`: should be none.
    std::vector<std::string> DrawnOutside(std::string_view prefix, const Rect& area) {
        std::vector<std::string> out;
        for (const auto& e : UiTree::Elements(GetWorld())) {
            // Elements scrolled fully out are skipped, and so is the container itself when the
            // prefix is its exact path.
            if (!e.Visible || !e.Path.starts_with(prefix) || e.Path == prefix) continue;
            const Rect& r = e.VisibleRect;
            if (r.X < area.X - 0.01f || r.Y < area.Y - 0.01f || r.X + r.W > area.X + area.W + 0.01f ||
                r.Y + r.H > area.Y + area.H + 0.01f)
                out.push_back(e.Path);
        }
        return out;
    }
};

TEST_F(LobbyTest, ShowsThePlayerAndListsRoomsByNumber) {
    EnterLobby(Alive());
    // Sent as 5, 2, 9 and expected as 2, 5, 9, so the order must come from the lobby and not from
    // the reply.
    ListRooms({{5, pbcomm::GTTeam}, {2, pbcomm::GTMelee}, {9, pbcomm::GTHat}});
    EXPECT_EQ(ShownRooms(), (std::vector<std::string>{"Room2", "Room5", "Room9"}));
    EXPECT_EQ(TextAt(Room(2) + "/RoomName"), TypeName(pbcomm::GTMelee) + " 2区");
    EXPECT_EQ(TextAt(Room(9) + "/RoomName"), TypeName(pbcomm::GTHat) + " 9区");
    EXPECT_FALSE(Visible(At(Rooms, "RoomItemTemplate")));
    EXPECT_EQ(TextAt(At(Player, "PlayerName")), "阿强");
    EXPECT_EQ(TextAt(At(Player, "GemCount")), "12");
}

TEST_F(LobbyTest, APlayerInARoomCanOnlyGoBackIntoIt) {
    struct Case {
        int RoomId;
        std::optional<pbcomm::EGameType> LabelType;  // the in-room label names this type
        std::vector<bool> Pressable;                 // rooms 2, 5, 9
    };
    const Case cases[] = {
        {5, pbcomm::GTTeam, {false, true, false}},
        {0, std::nullopt, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("RoomID " + std::to_string(c.RoomId));
        // Restarts the client and the test server for each case. The profile and the log capture
        // belong to the fixture and carry over; EnterLobby writes the stored login anew.
        TearDown();
        SetUp();
        EnterLobby(Alive(c.RoomId));
        ListRooms({{5, pbcomm::GTTeam}, {2, pbcomm::GTMelee}, {9, pbcomm::GTHat}});
        // In room 5 the label ends with the name of the team type; with room 0 only the fixed
        // words remain.
        EXPECT_EQ(TextAt(At(Player, "InRoomName")), "所在区域:" + (c.LabelType ? TypeName(*c.LabelType) : ""));
        const int ids[] = {2, 5, 9};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Interactable(Room(ids[i])), c.Pressable[i]) << "room " << ids[i];
    }
}

TEST_F(LobbyTest, EachReplyReplacesTheListAndABurstLeavesOne) {
    EnterLobby(Alive());
    ListRooms({{5, pbcomm::GTTeam}, {2, pbcomm::GTMelee}, {9, pbcomm::GTHat}});
    // A later reply with other rooms: only its rooms remain.
    Reply(protocol::ReqRoomInfos, [] {
        roommsg::LobbyInfo info;
        info.add_rooms()->set_id(7);
        return info;
    }());
    ASSERT_TRUE(StepUntil([&] { return UiTree::Find(GetWorld(), Room(7)).has_value(); }));
    EXPECT_EQ(ShownRooms(), std::vector<std::string>{"Room7"});

    // A hostile burst: thousands of full lists, most of them in the same frames.
    constexpr int Replies = 10000;
    // If lists piled up instead of being replaced, 10000 replies of 100 rooms would leave a
    // million entries.
    constexpr int RoomsPerReply = 100;
    roommsg::LobbyInfo full;
    for (int id = 1; id <= RoomsPerReply; ++id) full.add_rooms()->set_id(id);
    // No frame runs inside this loop, so the replies queue up faster than the client handles them.
    // One is held back, to be sent in a changed form as the last.
    for (int i = 0; i < Replies - 1; ++i) Reply(protocol::ReqRoomInfos, full);
    roommsg::LobbyInfo last = full;
    // Room 1 becomes room 1000, which no earlier reply holds. Seeing Room1000 and no Room1
    // therefore proves that the last list is the one shown.
    last.mutable_rooms(0)->set_id(1000);  // tells the last reply apart
    Reply(protocol::ReqRoomInfos, last);
    ASSERT_TRUE(StepUntil([&] { return UiTree::Find(GetWorld(), Room(1000)).has_value(); }, 6000));
    Step();
    EXPECT_EQ(ShownRooms().size(), static_cast<std::size_t>(RoomsPerReply));
    // The template is a fixed child of the list, so its parent is the list's content object.
    // Counting the raw children, 100 rooms and the template, also catches old entries that are
    // merely hidden.
    const GameObject* content = UiTree::Find(GetWorld(), At(Rooms, "RoomItemTemplate"))->Object->GetParent();
    EXPECT_EQ(content->GetChildren().size(), static_cast<std::size_t>(RoomsPerReply) + 1);  // and the template
    EXPECT_FALSE(UiTree::Find(GetWorld(), Room(1)).has_value());
}

TEST_F(LobbyTest, HostileValuesFromTheServerAreShownSafely) {
    gatemsg::RoleData role = Alive();
    role.set_playername(std::string(1000, 'x'));
    role.set_gem(std::numeric_limits<std::int32_t>::min());
    // The not-a-number health and infinite hunger have no expected text; the lobby only has to
    // keep running with them.
    role.set_curblood(std::numeric_limits<float>::quiet_NaN());
    role.set_hunger(std::numeric_limits<float>::infinity());
    EnterLobby(role);
    Step(2);
    // Nine characters and three dots: a name of 1000 bytes is cut to twelve characters in all.
    EXPECT_EQ(TextAt(At(Player, "PlayerName")), "xxxxxxxxx...");
    EXPECT_TRUE(logs.Contains("player name of 1000 bytes from the server shown cut"));
    EXPECT_EQ(TextAt(At(Player, "GemCount")), "-2147483648");
    // The two ends of the 32-bit range also test the sorting: comparing them by subtraction would
    // overflow and could put them the wrong way round.
    ListRooms({{std::numeric_limits<std::int32_t>::min(), pbcomm::GTMelee},
               {std::numeric_limits<std::int32_t>::max(), pbcomm::GTMelee}});
    EXPECT_EQ(ShownRooms(), (std::vector<std::string>{"Room-2147483648", "Room2147483647"}));
    EXPECT_EQ(TextAt(Room(std::numeric_limits<std::int32_t>::min()) + "/RoomName"),
              TypeName(pbcomm::GTMelee) + " -2147483648区");
}

TEST_F(LobbyTest, ARoomOfAnUnknownGameTypeIsListedByNumberAndTheRestFollow) {
    EnterLobby(Alive());
    ListRooms({{3, 77}, {4, pbcomm::GTMelee}});
    // Type 77 has no record, so its number stands in for the name, and room 4 after it is still
    // listed.
    EXPECT_EQ(TextAt(Room(3) + "/RoomName"), "77 3区");
    EXPECT_EQ(TextAt(Room(4) + "/RoomName"), TypeName(pbcomm::GTMelee) + " 4区");
    EXPECT_TRUE(logs.Contains("cant find room cfg game type 77"));
}

TEST_F(LobbyTest, ALivePlayerEntersNormally) {
    EnterLobby(Alive());
    ListRooms({{2, pbcomm::GTMelee}});
    EXPECT_EQ(TextAt(At(Player, "IsDead")), "存活");
    EXPECT_EQ(UiTree::Find(GetWorld(), At(Player, "IsDead"))->TextPart->Color, (Color{0, 1, 0, 1}));
    EXPECT_FALSE(Interactable(At(Player, "ReliveBtn")));

    ASSERT_TRUE(Click(Room(2)));
    // Checked before another frame runs: the click itself switches the button off, without waiting
    // for the server, so a second press can't send a second request.
    EXPECT_FALSE(Interactable(Room(2)));
    const auto frame = Expect(protocol::IntoRoom);
    ASSERT_TRUE(frame);
    const auto request = Parse<roommsg::IntoRoomRequest>(*frame);
    EXPECT_EQ(request.roomid(), 2);
    EXPECT_EQ(request.intotype(), roommsg::Normal);
}

// For a dead player the room button only opens the panel and stays pressable; the request leaves
// when the restart button is pressed.
TEST_F(LobbyTest, ADeadPlayerGetsTheRestartPanelAndRestartsInThatRoom) {
    EnterLobby(Dead(5));
    ListRooms({{5, pbcomm::GTTeam}});
    EXPECT_EQ(TextAt(At(Player, "IsDead")), "死亡");
    EXPECT_EQ(UiTree::Find(GetWorld(), At(Player, "IsDead"))->TextPart->Color, (Color{1, 0, 0, 1}));
    EXPECT_TRUE(Interactable(At(Player, "ReliveBtn")));
    EXPECT_FALSE(Visible(Relive));

    ASSERT_TRUE(Click(Room(5)));
    EXPECT_TRUE(Visible(Relive));
    EXPECT_TRUE(Interactable(Room(5)));
    // Ten frames without a request show that the room click alone asks the server for nothing.
    EXPECT_FALSE(ArrivesWithin(protocol::IntoRoom, 10));

    ASSERT_TRUE(Click(At(Relive, "/RestartBtn")));
    const auto frame = Expect(protocol::IntoRoom);
    ASSERT_TRUE(frame);
    const auto request = Parse<roommsg::IntoRoomRequest>(*frame);
    // The restart button carries no room of its own, so the number 5 must have been kept from the
    // earlier click on the room.
    EXPECT_EQ(request.roomid(), 5);
    EXPECT_EQ(request.intotype(), roommsg::Restart);

    // The panel is still open after the restart request, as no answer has come; closing it is a
    // separate step.
    ASSERT_TRUE(Click(At(Relive, "/CloseBtn")));
    EXPECT_FALSE(Visible(Relive));
}

TEST_F(LobbyTest, OnlyARestartEntryResetsThePlayerBeforeTheIsland) {
    struct Case {
        const char* Name;
        bool Dead;
        const char* Button;  // pressed after the room
    };
    const Case cases[] = {{"normal", false, nullptr}, {"restart", true, "/RestartBtn"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        EnterLobby(c.Dead ? Dead(0) : Alive(0));
        ListRooms({{2, pbcomm::GTTeam}});
        ASSERT_TRUE(Click(Room(2)));
        if (c.Button) {
            ASSERT_TRUE(Click(At(Relive, c.Button)));
        }
        ASSERT_TRUE(Expect(protocol::IntoRoom));

        roommsg::IntoRoomResponse accepted;
        accepted.set_errorcode(roommsg::NonErr);
        accepted.set_idinroom(42);
        accepted.set_gametype(pbcomm::GTTeam);
        Reply(protocol::IntoRoom, accepted);
        ASSERT_TRUE(StepUntilScene("Loading"));
        const RoleInfoData& player = *Hub().PlayerData();
        EXPECT_EQ(Hub().LocalRole(), 42);
        EXPECT_EQ(Global::CurGameType(), pbcomm::GTTeam);
        EXPECT_EQ(player.Gem(), 12);
        if (c.Dead) {
            EXPECT_EQ(player.Gold(), Global::Instance().GBConfig.initgold());
            EXPECT_EQ(player.Health(), player.Cfg().maxblood());
            EXPECT_EQ(player.Infos.onlinetime(), 0);
        } else {
            EXPECT_EQ(player.Gold(), 7);
            EXPECT_EQ(player.Infos.onlinetime(), 5000);
        }
        EXPECT_TRUE(StepUntilScene("Island", 100));
    }
}

TEST_F(LobbyTest, ARefusedEntryChangesNothing) {
    EnterLobby(Alive());
    ListRooms({{2, pbcomm::GTTeam}});
    ASSERT_TRUE(Click(Room(2)));
    ASSERT_TRUE(Expect(protocol::IntoRoom));
    roommsg::IntoRoomResponse refused;
    refused.set_errorcode(roommsg::NotEnoughGem);
    refused.set_idinroom(42);
    Reply(protocol::IntoRoom, refused);
    Deliver();
    Step(30);
    EXPECT_EQ(SceneName(), "Lobby");
    EXPECT_EQ(Hub().LocalRole(), -1);
    EXPECT_FALSE(Interactable(Room(2)));
}

// The restart panel says what a restart in the room costs (its type's RestartGem) against the
// gems held; a restart refused for want of gems says so in a red notice, while a refused
// normal entry stays silent.
TEST_F(LobbyTest, TheRestartPanelSaysTheCostAndARefusedRestartSaysWhy) {
    EnterLobby(Dead(5));  // the tables are loaded on the way
    const pbcfg::RoomCfg* team = Global::Instance().RoomConfig.GetCfg(pbcomm::GTTeam);
    ASSERT_TRUE(team);
    ASSERT_GT(team->restartgem(), 0) << "the shipped room table gives the cost";
    const std::string cost = std::to_string(team->restartgem());
    const auto noticeShown = [this](const std::string& text) {
        for (const Text* t : GetWorld().FindObjectsOfType<Text>())
            if (t->Value == text && t->GetGameObject().ActiveInHierarchy()) return true;
        return false;
    };
    roommsg::IntoRoomResponse refused;
    refused.set_errorcode(roommsg::NotEnoughGem);

    ListRooms({{5, pbcomm::GTTeam}});
    ASSERT_TRUE(Click(Room(5)));
    EXPECT_TRUE(Visible(Relive));
    EXPECT_EQ(TextAt(At(Relive, "/Cost")), "重新开始需要 " + cost + " 宝石(现有 12)");
    ASSERT_TRUE(Click(At(Relive, "/RestartBtn")));
    ASSERT_TRUE(Expect(protocol::IntoRoom));
    Reply(protocol::IntoRoom, refused);
    Deliver();
    Step(5);
    EXPECT_TRUE(noticeShown("宝石不足,重新开始需要 " + cost + " 宝石"));
    EXPECT_EQ(SceneName(), "Lobby");

    TearDown();
    SetUp();
    EnterLobby(Alive());
    ListRooms({{2, pbcomm::GTTeam}});
    ASSERT_TRUE(Click(Room(2)));
    ASSERT_TRUE(Expect(protocol::IntoRoom));
    Reply(protocol::IntoRoom, refused);
    Deliver();
    Step(5);
    EXPECT_FALSE(noticeShown("宝石不足,重新开始需要 " + cost + " 宝石"));
}

TEST_F(LobbyTest, WithoutNoticesTheMailPanelSaysSo) {
    EnterLobby(Alive());
    Step(2);
    // With no notices the panel stays closed until the mail button is pressed; with notices it
    // opens by itself, as the next test shows.
    EXPECT_FALSE(Visible(Mail));
    ASSERT_TRUE(Click(At(Player, "MailBtn")));
    Step(2);
    EXPECT_TRUE(Visible(Mail));
    EXPECT_EQ(TextAt(At(MailContent, "Item")), "暂无消息");
    EXPECT_TRUE(Visible(At(MailContent, "Item")));
    // The "Item" line is the placeholder, and "MailItem" is the name of the lines made for
    // notices, so none may exist here.
    EXPECT_FALSE(UiTree::Find(GetWorld(), At(MailContent, "MailItem")).has_value());
}

TEST_F(LobbyTest, NoticesOpenTheMailPanelOneLineEach) {
    gatemsg::GoldTransactionMsg sold;
    sold.set_prop(7);
    sold.set_earn(30);
    gatemsg::GoldTransactionMsg unknown;
    // No prop has this number in the tables: the notice still gets its line, but without text.
    unknown.set_prop(99999);
    unknown.set_earn(1);
    EnterLobby(Alive(), {sold, unknown});
    Step(2);
    ASSERT_TRUE(Visible(Mail));
    const pbcfg::PropCfg* prop = Global::Instance().PropConfig.GetCfg(7);
    ASSERT_NE(prop, nullptr) << "no prop record 7 in the tables";
    const std::string propName = prop->name();
    // Compared as markup because the formatted line may hold rich-text tags, which the plain label
    // would not show.
    EXPECT_EQ(MarkupAt(At(MailContent, "MailItem")), UIMailItem::FormatText(propName, 30));
    // Siblings with the same name are told apart by a number from the second on: "MailItem", then
    // "MailItem[1]", so the last of twelve is "MailItem[11]".
    EXPECT_EQ(MarkupAt(At(MailContent, "MailItem[1]")), "") << "a prop without configuration keeps the template text";
    EXPECT_FALSE(Visible(At(MailContent, "Item")));

    // Cells as wide as the content, keeping their aspect.
    const auto content = UiTree::Find(GetWorld(), std::string(MailContent.substr(0, MailContent.size() - 1)));
    ASSERT_TRUE(content);
    const auto* grid = content->Object->GetComponent<GridLayout>();
    const float width = content->Object->GetComponent<RectTransform>()->Size().x;
    EXPECT_FLOAT_EQ(grid->CellSize.x, width);
    // The height follows the width at 56 to 600: a content 300 wide gives cells 28 high.
    EXPECT_FLOAT_EQ(grid->CellSize.y, width * 56 / 600);
}

TEST_F(LobbyTest, ManyNoticesAndRoomsScrollInsideTheirPanels) {
    std::vector<gatemsg::GoldTransactionMsg> mails(12);
    for (int i = 0; i < 12; ++i) {
        mails[static_cast<std::size_t>(i)].set_prop(7);
        mails[static_cast<std::size_t>(i)].set_earn(10 + i);
    }
    EnterLobby(Alive(), mails);
    Step(2);
    ASSERT_TRUE(Visible(Mail));
    const std::string mailView = At(Mail, "/View");
    ScrollView& notices = View(mailView);
    const Rect viewRect = UiTree::Find(GetWorld(), mailView)->ScreenRect;
    EXPECT_TRUE(notices.CanScroll());
    EXPECT_TRUE(DrawnOutside(mailView, viewRect).empty());
    EXPECT_TRUE(Visible(At(MailContent, "MailItem")));
    // Twelve lines are more than the panel shows: at the top the first is visible and the last is
    // not, and after the End key it is the other way round.
    EXPECT_FALSE(Visible(At(MailContent, "MailItem[11]")));
    EXPECT_TRUE(notices.ScrollKey("End"));
    EXPECT_TRUE(Visible(At(MailContent, "MailItem[11]")));
    EXPECT_FALSE(Visible(At(MailContent, "MailItem")));
    EXPECT_TRUE(DrawnOutside(mailView, viewRect).empty());
    ASSERT_TRUE(Click(At(Mail, "/CloseBtn")));

    std::vector<std::pair<int, int>> rooms;
    // Sent from 40 down to 1, so room 1 is at the top only because the lobby sorts. ListRooms
    // waits for room 40, which is found by path even while it is scrolled out.
    for (int id = 40; id >= 1; --id) rooms.emplace_back(id, pbcomm::GTMelee);
    ListRooms(rooms);
    const std::string list = "Lobby/Canvas/Background/RoomList";
    ScrollView& roomList = View(list);
    const Rect listRect = UiTree::Find(GetWorld(), list)->ScreenRect;
    EXPECT_TRUE(DrawnOutside(list + "/", listRect).empty());
    EXPECT_TRUE(Interactable(Room(1)));
    EXPECT_FALSE(Interactable(Room(40)));
    // A button out of view refuses the click, and the next check confirms that no request slipped
    // out.
    EXPECT_FALSE(Click(Room(40))) << "scrolled out of view";
    EXPECT_FALSE(ArrivesWithin(protocol::IntoRoom, 5));

    // Scrolling to the last room pushes the first out of view, so the two swap between pressable
    // and not, and the click on room 40 now goes through.
    EXPECT_TRUE(roomList.ScrollIntoView(*UiTree::Find(GetWorld(), Room(40))->Object));
    EXPECT_TRUE(DrawnOutside(list + "/", listRect).empty());
    EXPECT_FALSE(Interactable(Room(1)));
    ASSERT_TRUE(Click(Room(40)));
    const auto frame = Expect(protocol::IntoRoom);
    ASSERT_TRUE(frame);
    EXPECT_EQ(Parse<roommsg::IntoRoomRequest>(*frame).roomid(), 40);
}

}  // namespace
}  // namespace sw::test
