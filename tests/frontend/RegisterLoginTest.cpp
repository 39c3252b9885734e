// Registration and login against the test server, through the screens as a player uses them.
#include "frontend/FrontendScenes.h"
#include "frontend/Register.h"
#include "net/Client.h"
#include "net/LocalStorage.h"
#include "platform/store/Profile.h"
#include "tests/frontend/FrontendFixture.h"

namespace sw::test {
namespace {

constexpr std::string_view NameInput = "Register/Canvas/Background/Panel/NameInput";
constexpr std::string_view Prompt = "Register/Canvas/Background/Panel/PromptText";
constexpr std::string_view RegisterBtn = "Register/Canvas/Background/Panel/RegisterBtn";

// SetUp brings each test to the registration screen through the real start-up and version check,
// so the hub is already connected when the first name is typed.
class RegisterTest : public FrontendFixture {
protected:
    void SetUp() override {
        FrontendFixture::SetUp();
        StartAndAcceptVersion(FrontendScenes::RegisterName);
    }
    // A fresh registration screen on the same connection.
    void Reopen() {
        // A sent request leaves the button disabled for the rest of the visit, so a test that
        // tries several names has to load the scene again between them.
        GetEngine().GetScenes().LoadScene(FrontendScenes::RegisterName);
        Step(2);
        ASSERT_EQ(SceneName(), "Register");
    }
    // The checks are EXPECT because gtest's ASSERT macros only compile in functions that return
    // void. When no frame arrives the caller gets a default request with empty fields, and the
    // test goes on with a recorded failure.
    gatemsg::RequestRegister TypeAndSend(std::string_view name) {
        EXPECT_TRUE(Input(NameInput, name));
        EXPECT_TRUE(Click(RegisterBtn));
        const auto frame = Expect(protocol::ReqRegister);
        EXPECT_TRUE(frame) << "no registration request for " << name;
        return frame ? Parse<gatemsg::RequestRegister>(*frame) : gatemsg::RequestRegister{};
    }
};

TEST_F(RegisterTest, NameLengthDecidesWhetherTheRequestGoes) {
    struct Case {
        std::string Name;
        std::string_view Prompt;  // empty: sent
    };
    // Lengths 2 to 8 go out: "ab" and "abcdefgh" are the edges, one and nine letters fall just
    // outside. The nine Chinese characters take 27 bytes, so they exceed the limit by either
    // count. The cut name has three bytes but still gets the too-short prompt.
    const Case cases[] = {
        {"a", Register::TooShortPrompt},
        {"ab", ""},
        {"abcdefgh", ""},
        {"abcdefghi", Register::TooLongPrompt},
        {"一二三四五六七八九", Register::TooLongPrompt},
        {"", Register::TooShortPrompt},
        {"ab\xC3", Register::TooShortPrompt},  // cut inside a character: not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("name: " + c.Name);
        Reopen();
        ASSERT_TRUE(Input(NameInput, c.Name));
        ASSERT_TRUE(Click(RegisterBtn));
        if (c.Prompt.empty()) {
            const auto frame = Expect(protocol::ReqRegister);
            ASSERT_TRUE(frame);
            const auto request = Parse<gatemsg::RequestRegister>(*frame);
            EXPECT_EQ(request.rolename(), c.Name);
            EXPECT_FALSE(request.deviceid().empty());
            EXPECT_FALSE(request.devicemodel().empty());
            EXPECT_EQ(TextAt(Prompt), "");
            EXPECT_FALSE(Interactable(RegisterBtn));
        } else {
            EXPECT_EQ(TextAt(Prompt), c.Prompt);
            EXPECT_TRUE(Interactable(RegisterBtn));
            // The prompt and the enabled button do not prove that nothing was sent; watching the
            // peer does. It comes last because it steps the engine on.
            EXPECT_FALSE(ArrivesWithin(protocol::ReqRegister, 15));
        }
    }
}

TEST_F(RegisterTest, TypingAfterARefusalClearsThePrompt) {
    ASSERT_TRUE(Input(NameInput, "x"));
    ASSERT_TRUE(Click(RegisterBtn));
    ASSERT_EQ(TextAt(Prompt), Register::TooShortPrompt);
    // There is no second click here, so the input change alone has to clear the prompt.
    ASSERT_TRUE(Input(NameInput, "xy"));
    EXPECT_EQ(TextAt(Prompt), "");
}

TEST_F(RegisterTest, OneRequestPerVisitWhateverTheServerSays) {
    TypeAndSend("小明");
    // Click returns false on a disabled button, so a second press cannot send the name twice.
    EXPECT_FALSE(Click(RegisterBtn)) << "the button must be disabled after a request";

    gatemsg::ResponseRegister refused;  // Error left at UnkonwErr
    Reply(protocol::ReqRegister, refused);
    // A refusal brings no retry and does not enable the button again. The player stays on the
    // screen and nothing is stored, so a new attempt needs a new visit.
    EXPECT_FALSE(ArrivesWithin(protocol::ReqRegister, 30));
    EXPECT_EQ(SceneName(), "Register");
    EXPECT_FALSE(Interactable(RegisterBtn));
    EXPECT_FALSE(LocalStorage::IsInited());
}

TEST_F(RegisterTest, AcceptedRegistrationStoresTheFourKeysAndLogsIn) {
    // Seeded so that the missing key at the end shows that an accepted registration clears older
    // settings instead of adding to them.
    Profile::Settings()->SetString("Leftover", "from an older run");
    TypeAndSend("小明");
    gatemsg::ResponseRegister accepted;
    accepted.set_cookie("ck-9");
    accepted.set_error(gatemsg::NonErr);
    Reply(protocol::ReqRegister, accepted);

    // Wait for the scene change before reading the storage; the reply is only handled while the
    // engine steps.
    ASSERT_TRUE(StepUntilScene("Login"));
    EXPECT_EQ(LocalStorage::GetPlayerName(), "小明");
    EXPECT_EQ(LocalStorage::GetCookie(), "ck-9");
    EXPECT_EQ(Profile::Settings()->GetInt(LocalStorage::InitFlagKey), 1);
    EXPECT_EQ(LocalStorage::GetDefalutServerAddress(), gate->Address());
    EXPECT_FALSE(Profile::Settings()->HasKey("Leftover"));

    // The cookie makes a full round: "ck-9" comes in the registration reply, is stored, and goes
    // back out in the login request.
    const auto login = Expect(protocol::ReqLogin);
    ASSERT_TRUE(login);
    EXPECT_EQ(Parse<gatemsg::RequestLogin>(*login).cookie(), "ck-9");
}

using LoginTest = FrontendFixture;

TEST_F(LoginTest, RefusedLoginOpensRegistrationAndStoresNothing) {
    // Init flag and cookie must both be stored before start-up, or the version check leads to
    // registration instead of login.
    LocalStorage::SetInitFlag("old", "ck-old", gate->Address());
    StartAndAcceptVersion(FrontendScenes::LoginName);
    const auto login = Expect(protocol::ReqLogin);
    ASSERT_TRUE(login);
    EXPECT_EQ(Parse<gatemsg::RequestLogin>(*login).cookie(), "ck-old");
    EXPECT_TRUE(logs.Contains("Login"));

    // Left at its defaults: state is not set to true, and that makes it a refusal.
    gatemsg::LoginResponse refused;
    Reply(protocol::ReqLogin, refused);
    ASSERT_TRUE(StepUntilScene("Register"));
    EXPECT_EQ(LocalStorage::GetPlayerName(), "old");
    EXPECT_EQ(LocalStorage::GetCookie(), "ck-old");
    // The hub outlives the change to the registration scene, but without an accepted login it
    // holds no player data.
    ASSERT_NE(Client::Instance(), nullptr);
    EXPECT_EQ(Client::Instance()->PlayerData(), nullptr);
}

TEST_F(LoginTest, AnAcceptedLoginWhoseBagDoesNotParseIsLoggedAndShowsTheLostBox) {
    LocalStorage::SetInitFlag("old", "ck-old", gate->Address());
    StartAndAcceptVersion(FrontendScenes::LoginName);
    ASSERT_TRUE(Expect(protocol::ReqLogin));
    gatemsg::LoginResponse broken;
    broken.set_state(true);
    // Each 0xff byte has its varint continuation bit set, so a protobuf parser runs out of input
    // before the first field tag is complete. The login itself is accepted; only building the
    // player state from it fails.
    broken.mutable_roleinfo()->set_bagdata("\xff\xff\xff");
    Reply(protocol::ReqLogin, broken);
    ASSERT_TRUE(StepUntil([&] { return logs.Contains("ReqLogin: login reply gives no player state"); }, 120));
    // The log line comes first; the extra steps let the box appear and would also expose a wrong
    // switch to the lobby.
    Step(10);
    EXPECT_EQ(SceneName(), "Login");
    EXPECT_EQ(Client::Instance()->PlayerData(), nullptr);
    EXPECT_TRUE(logs.Contains("MsgBox 网络异常: 与服务器断开连接,尝试重启客户端"));
}

TEST_F(LoginTest, AcceptedLoginBuildsThePlayerStateAndOpensTheLobby) {
    gatemsg::RoleData role;
    role.set_playername("阿强");
    role.set_gem(12);
    role.set_curblood(80);
    EnterLobby(role);
    ASSERT_NE(Client::Instance(), nullptr);
    ASSERT_NE(Client::Instance()->PlayerData(), nullptr);
    EXPECT_EQ(Client::Instance()->PlayerData()->PlayerName(), "阿强");
    EXPECT_FALSE(logs.Contains("cookie-1")) << "the cookie must never reach the log";
}

}  // namespace
}  // namespace sw::test
