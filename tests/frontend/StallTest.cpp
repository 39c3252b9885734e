// A server that stops answering, or answers with bytes that do not parse, at each step of the
// way from the version check to the room entry: the player always gets the lost-connection box
// (with the restart action) instead of a screen that waits for ever.
#include "frontend/FrontendScenes.h"
#include "net/Client.h"
#include "net/LocalStorage.h"
#include "platform/ui/UiTree.h"
#include "screens/MsgBoxManager.h"
#include "tests/frontend/FrontendFixture.h"

namespace sw::test {
namespace {

constexpr const char* LostText = "与服务器断开连接,尝试重启客户端";
constexpr std::string_view NameInput = "Register/Canvas/Background/Panel/NameInput";
constexpr std::string_view RegisterBtn = "Register/Canvas/Background/Panel/RegisterBtn";
constexpr std::string_view FirstRoom = "Lobby/Canvas/Background/RoomList/Content/Room1";

enum class EStep { CheckVersion, ReqRegister, ReqLogin, ReqRoomInfos, IntoRoom };

struct StepCase {
    EStep Step;
    protocol::EClientMsg Cmd;
    const char* Name;
};

const StepCase Steps[] = {
    {EStep::CheckVersion, protocol::CheckVersion, "CheckVersion"},
    {EStep::ReqRegister, protocol::ReqRegister, "ReqRegister"},
    {EStep::ReqLogin, protocol::ReqLogin, "ReqLogin"},
    {EStep::ReqRoomInfos, protocol::ReqRoomInfos, "ReqRoomInfos"},
    {EStep::IntoRoom, protocol::IntoRoom, "IntoRoom"},
};

class StallTest : public FrontendFixture {
protected:
    // Walks the real flow, answering every request before `until`, and stops once the client
    // has sent the request of `until` (which stays unanswered).
    void WalkTo(EStep until) {
        if (until == EStep::ReqRegister) LocalStorage::Clear();
        if (until >= EStep::ReqLogin) LocalStorage::SetInitFlag("tester", "cookie-1", gate->Address());
        GetEngine().GetScenes().LoadScene(FrontendScenes::InitName);
        ASSERT_TRUE(Expect(protocol::CheckVersion));
        if (until == EStep::CheckVersion) return;
        gatemsg::CheckViersionRes accepted;
        accepted.set_ischeck(true);
        Reply(protocol::CheckVersion, accepted);
        if (until == EStep::ReqRegister) {
            ASSERT_TRUE(StepUntilScene(FrontendScenes::RegisterName));
            ASSERT_TRUE(Input(NameInput, "小明"));
            ASSERT_TRUE(Click(RegisterBtn));
            ASSERT_TRUE(Expect(protocol::ReqRegister));
            return;
        }
        ASSERT_TRUE(Expect(protocol::ReqLogin));
        if (until == EStep::ReqLogin) return;
        gatemsg::LoginResponse login;
        login.set_state(true);
        login.mutable_roleinfo()->set_playername("tester");
        login.mutable_roleinfo()->set_curblood(100);
        Reply(protocol::ReqLogin, login);
        ASSERT_TRUE(Expect(protocol::ReqRoomInfos));
        if (until == EStep::ReqRoomInfos) return;
        roommsg::LobbyInfo info;
        info.add_rooms()->set_id(1);
        Reply(protocol::ReqRoomInfos, info);
        ASSERT_TRUE(StepUntil([&] { return Interactable(FirstRoom); }));
        ASSERT_TRUE(Click(FirstRoom));
        ASSERT_TRUE(Expect(protocol::IntoRoom));
    }

    bool LostBoxShown() {
        MsgBoxManager* boxes = MsgBoxManager::Instance();
        return boxes != nullptr && boxes->IsShowingBoxWith(LostText);
    }

    // OK on the box restarts: a new hub connects again and sends a new version check.
    void OkRestarts() {
        const Client* before = Client::Instance();
        ASSERT_TRUE(UiTree::ClickText(GetWorld(), "确定").Ok);
        ASSERT_TRUE(StepUntilScene(FrontendScenes::InitName));
        EXPECT_NE(Client::Instance(), before);
        peer.Reset();
        EXPECT_TRUE(Expect(protocol::CheckVersion)) << "the new hub did not connect again";
    }
};

TEST_F(StallTest, AnUnansweredRequestShowsTheLostBoxAfterTheReplyTimeOut) {
    for (const StepCase& c : Steps) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        WalkTo(c.Step);
        if (HasFatalFailure()) return;
        const double sent = GetEngine().GetTime().TimeSinceStart();
        const double timeout = Client::Instance()->ReplyTimeout();
        EXPECT_EQ(timeout, 10.0);
        // Pings go on meanwhile; nothing but the awaited reply counts.
        ASSERT_TRUE(StepUntil([&] { return GetEngine().GetTime().TimeSinceStart() >= sent + timeout - 0.1; }, 2000));
        EXPECT_FALSE(LostBoxShown());
        ASSERT_TRUE(StepUntil([&] { return LostBoxShown(); }, 30));
        EXPECT_NEAR(GetEngine().GetTime().TimeSinceStart(), sent + timeout, 0.05);
        EXPECT_TRUE(logs.Contains(std::string("no reply to ") + c.Name + " within 10 s"));
        EXPECT_FALSE(Client::Instance()->IsConnectSuccess());
        OkRestarts();
    }
}

TEST_F(StallTest, AReplyThatDoesNotParseShowsTheLostBoxAndKeepsTheDispatchLogLine) {
    for (const StepCase& c : Steps) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        WalkTo(c.Step);
        if (HasFatalFailure()) return;
        peer.Send(static_cast<std::int16_t>(c.Cmd), std::string("\xff\xff\xff\xff", 4));
        ASSERT_TRUE(StepUntil([&] { return LostBoxShown(); }, 120));
        EXPECT_TRUE(logs.Contains(std::string(c.Name) + ": payload"));
        EXPECT_TRUE(logs.Contains(std::string("the reply to ") + c.Name + " cannot be read"));
        OkRestarts();
    }
}

TEST_F(StallTest, AnAnsweredRequestNeverTimesOut) {
    WalkTo(EStep::ReqRoomInfos);
    roommsg::LobbyInfo info;
    info.add_rooms()->set_id(1);
    Reply(protocol::ReqRoomInfos, info);
    ASSERT_TRUE(StepUntil([&] { return Interactable(FirstRoom); }));
    Step(30 * 60);  // thirty seconds in the lobby
    EXPECT_FALSE(LostBoxShown());
    EXPECT_FALSE(logs.Contains("no reply to"));
    EXPECT_EQ(SceneName(), "Lobby");
}

}  // namespace
}  // namespace sw::test
