// Start-up: configuration, keep-awake and the wait for the version check; the loading screen.
#include "frontend/FrontendScenes.h"
#include "frontend/InitScene.h"
#include "frontend/Loading.h"
#include "frontend/Restart.h"
#include "net/Client.h"
#include "net/LocalStorage.h"
#include "platform/device/Device.h"
#include "platform/store/Profile.h"
#include "tests/frontend/FrontendFixture.h"

namespace sw::test {
namespace {

using StartUpTest = FrontendFixture;

TEST_F(StartUpTest, VersionAcceptedBeforeTheFirstStepSwitchesAtThatStep) {
    // Switched off first, so that finding it on at the end can only come from the start-up scene.
    Device::SetKeepAwake(false);
    GetEngine().GetScenes().LoadScene(FrontendScenes::InitName);
    Step();  // the scene is built at the end of this frame; its controller starts in the next
    ASSERT_EQ(SceneName(), "Init");
    InitScene* init = GetWorld().FindObjectOfType<InitScene>();
    ASSERT_NE(init, nullptr);
    // Guards the point of the test: the acceptance must arrive before the controller has started,
    // and has to be remembered until it does.
    ASSERT_FALSE(init->IsStarted());
    init->NetVerChecked();

    Step();
    EXPECT_EQ(SceneName(), "Register");
    EXPECT_TRUE(Device::KeepAwake());
}

TEST_F(StartUpTest, WaitsForTheVersionCheck) {
    GetEngine().GetScenes().LoadScene(FrontendScenes::InitName);
    ASSERT_TRUE(Expect(protocol::CheckVersion)) << "the hub sent no version check";
    // Two seconds stay well below the ten-second reply timeout, so the lost-connection box plays
    // no part here.
    Step(120);  // two seconds without an answer
    EXPECT_EQ(SceneName(), "Init");
}

// Which stored keys make a registered device.
struct StoredKeys {
    // Also used as the gtest case name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* Name;
    bool InitFlag;
    bool Cookie;
    const char* Next;
};

class StartUpNextScene : public FrontendFixture, public ::testing::WithParamInterface<StoredKeys> {};

TEST_P(StartUpNextScene, OpensLoginOnlyForARegisteredDevice) {
    const StoredKeys& keys = GetParam();
    // Keys are written before start-up because the choice of scene depends on them. A false entry
    // writes nothing, so the row relies on the storage not holding that key already.
    if (keys.InitFlag) Profile::Settings()->SetInt(LocalStorage::InitFlagKey, 1);
    if (keys.Cookie) LocalStorage::SetCookie("cookie-7");
    StartAndAcceptVersion(keys.Next);
}

// All four combinations of the two keys: either one alone still leads to registration, and only
// both together open the login.
INSTANTIATE_TEST_SUITE_P(Keys, StartUpNextScene,
                         ::testing::Values(StoredKeys{"Nothing", false, false, "Register"},
                                           StoredKeys{"InitFlagWithoutCookie", true, false, "Register"},
                                           StoredKeys{"CookieWithoutInitFlag", false, true, "Register"},
                                           StoredKeys{"Both", true, true, "Login"}),
                         [](const ::testing::TestParamInfo<StoredKeys>& param) { return std::string(param.param.Name); });

TEST_F(StartUpTest, TheRestartActionBuildsANewHubWithANewConnection) {
    StartAndAcceptVersion(FrontendScenes::RegisterName);
    const Client* first = Client::Instance();
    ASSERT_NE(first, nullptr);
    // The id is copied now because the restart replaces the hub: the old pointer must not be used
    // afterwards, and a new object could even get the same address.
    const InstanceId firstId = first->GetInstanceId();

    Restart::ReLoadInitScene(GetEngine());
    ASSERT_TRUE(StepUntilScene("Init", 5));
    ASSERT_NE(Client::Instance(), nullptr);
    EXPECT_NE(Client::Instance()->GetInstanceId(), firstId);
    // The old connection closed; the new hub connects and checks its version again.
    ASSERT_TRUE(Expect(protocol::CheckVersion)) << "no version check on a new connection";
    gatemsg::CheckViersionRes accepted;
    accepted.set_ischeck(true);
    Reply(protocol::CheckVersion, accepted);
    EXPECT_TRUE(StepUntilScene("Register"));
}

class LoadingTest : public FrontendFixture {
protected:
    void TearDown() override {
        Loading::SetNextSceneName("GameScene");
        FrontendFixture::TearDown();
    }
};

TEST_F(LoadingTest, ALoadReadyAtOnceStillShowsTheBarForOneSecond) {
    Loading::LoadScene(GetEngine(), std::string(FrontendScenes::IslandName));
    ASSERT_TRUE(StepUntilScene("Loading", 2));
    const Loading* loading = GetWorld().FindObjectOfType<Loading>();
    ASSERT_NE(loading, nullptr);
    const double start = GetEngine().GetTime().TimeSinceStart();
    double last = 0;
    int frames = 0;
    // The cap of 200 frames turns a load that never finishes into a failed scene check instead of
    // an endless loop.
    while (SceneName() == "Loading" && frames < 200) {
        Step();
        ++frames;
        // Once the scene has changed, the loading object is gone with it, so leave before the bar
        // is read.
        if (SceneName() != "Loading") break;
        // One full length per second at most: 1/60 per frame of 1/60 s.
        EXPECT_LE(loading->BarValue() - last, 1.0 / 60 + 1e-9) << "frame " << frames;
        EXPECT_GE(loading->BarValue(), last);
        last = loading->BarValue();
    }
    EXPECT_EQ(SceneName(), "Island");
    EXPECT_GE(GetEngine().GetTime().TimeSinceStart() - start, 1.0 - 1e-9);
    // One second is 60 frames of 1/60 s; two more are allowed for the start and the scene switch.
    EXPECT_LE(frames, 62);
}

TEST_F(LoadingTest, WithoutANextSceneItLogsAndStays) {
    Loading::LoadScene(GetEngine(), "");
    ASSERT_TRUE(StepUntilScene("Loading", 2));
    // 90 frames are 1.5 s, longer than the bar needs to fill, so a switch at the full bar would
    // show. The count of one below also rules out logging on every frame.
    Step(90);
    EXPECT_EQ(SceneName(), "Loading");
    EXPECT_EQ(logs.CountContaining("loading next scene is null"), 1u);
}

}  // namespace
}  // namespace sw::test
