// The two boxes about the local profile: one damaged at start-up is reset and the player told
// where the damaged files went (instead of a registration screen as if for the first time), and
// a registration the profile cannot keep names what could not be written (instead of a silent
// stall).
#include "frontend/FrontendScenes.h"
#include "frontend/InitScene.h"
#include "frontend/Register.h"
#include "net/LocalStorage.h"
#include "platform/store/Profile.h"
#include "platform/store/SettingsStore.h"
#include "screens/MsgBoxManager.h"
#include "screens/UIMsgBox.h"
#include "tests/frontend/FrontendFixture.h"

#include <filesystem>
#include <fstream>

namespace sw::test {
namespace {

constexpr std::string_view NameInput = "Register/Canvas/Background/Panel/NameInput";
constexpr std::string_view RegisterBtn = "Register/Canvas/Background/Panel/RegisterBtn";

class ProfileBoxTest : public FrontendFixture {
protected:
    std::filesystem::path Dir() const { return Profile::Dir(); }
    UIMsgBox* Box() {
        MsgBoxManager* boxes = MsgBoxManager::Instance(GetEngine());
        return boxes ? boxes->CurrentMsgBox() : nullptr;
    }
    bool PressOk() {
        UIMsgBox* box = Box();
        if (!box || !box->btnOk.Get()) return false;
        box->btnOk.Get()->OnClick.Invoke();
        return true;
    }
    // Starts, answers the version check and steps until a box is up (none: false).
    bool StartUntilBox() {
        GetEngine().GetScenes().LoadScene(FrontendScenes::InitName);
        const auto check = Expect(protocol::CheckVersion);
        if (!check) return false;
        gatemsg::CheckViersionRes accepted;
        accepted.set_ischeck(true);
        Reply(protocol::CheckVersion, accepted);
        return StepUntil([&] { return Box() != nullptr; }, 600);
    }
    void Register(std::string_view name, const std::string& cookie) {
        ASSERT_TRUE(Input(NameInput, name));
        ASSERT_TRUE(Click(RegisterBtn));
        ASSERT_TRUE(Expect(protocol::ReqRegister));
        gatemsg::ResponseRegister accepted;
        accepted.set_cookie(cookie);
        accepted.set_error(gatemsg::NonErr);
        Reply(protocol::ReqRegister, accepted);
    }
};

TEST_F(ProfileBoxTest, ADamagedProfileIsResetAndTheBoxNamesWhereTheDamagedFilesWent) {
    struct Case {
        const char* name;
        void (*damage)(const std::filesystem::path& dir);
        const char* keptAs;  // the damaged file left in the folder
    };
    const Case cases[] = {
        {"database that is not one",
         [](const std::filesystem::path& dir) {
             Profile::Close();
             std::ofstream(dir / SettingsStore::DatabaseName, std::ios::trunc) << std::string(4096, 'x');
         },
         "settings.db.damaged"},
        {"registration whose cookie no longer opens",
         [](const std::filesystem::path& dir) {
             LocalStorage::SetInitFlag("tester", "cookie-1", "127.0.0.1:1");
             Profile::Close();
             std::ofstream(dir / SettingsStore::KeyName, std::ios::trunc | std::ios::binary) << std::string(32, '\1');
         },
         nullptr},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        c.damage(Dir());
        ASSERT_TRUE(StartUntilBox());
        EXPECT_EQ(SceneName(), "Init") << "the registration waits for the box";
        EXPECT_EQ(Box()->ShownContent(), std::string(InitScene::DamagedText) + Dir().string());
        if (c.keptAs) {
            EXPECT_TRUE(std::filesystem::exists(Dir() / c.keptAs));
        }
        EXPECT_FALSE(LocalStorage::IsInited());
        EXPECT_EQ(LocalStorage::GetPlayerName(), "");  // reset, not half kept
        ASSERT_TRUE(PressOk());
        ASSERT_TRUE(StepUntilScene("Register"));
        // Told once: a later start opens the registration without a box.
        Step(2);
        EXPECT_FALSE(LocalStorage::TakeDamageNotice().has_value());
    }
}

TEST_F(ProfileBoxTest, ASoundProfileShowsNoBox) {
    StartAndAcceptVersion(FrontendScenes::RegisterName);
    EXPECT_EQ(Box(), nullptr);
}

TEST_F(ProfileBoxTest, ARegistrationTheProfileCannotKeepShowsTheBoxWithThePath) {
    // The key file is a link to a place that cannot be written: the cookie cannot be sealed,
    // so nothing of the registration is kept.
    const std::filesystem::path key = Dir() / SettingsStore::KeyName;
    Profile::Settings();  // the folder exists
    std::filesystem::create_symlink("/proc/version", key);
    StartAndAcceptVersion(FrontendScenes::RegisterName);
    Register("小明", "ck-9");
    ASSERT_TRUE(StepUntil([&] { return Box() != nullptr; }, 120));
    EXPECT_EQ(Box()->ShownContent(), std::string(Register::NotStoredText) + key.string());
    EXPECT_FALSE(LocalStorage::IsInited());
    ASSERT_TRUE(PressOk());
    Step(30);
    EXPECT_EQ(SceneName(), "Register") << "nothing was stored, so no login";
    EXPECT_FALSE(ArrivesWithin(protocol::ReqLogin, 10));
}

}  // namespace
}  // namespace sw::test
