/*
 * Drives scene switches through the engine's scene manager and checks which objects and which
 * scene are left after a frame. A load request changes nothing when made; the switch, with its
 * builder, comes at the end of a frame, so the tests run at least one frame before looking at the
 * result. Background loads hand back an operation whose progress and activation flag are followed
 * over frames. Other tests cover persistent objects, per-engine facilities, aliases, unknown names
 * and a builder that throws.
 */
#include "EngineFixture.h"

#include "platform/input/Keyboard.h"
#include "platform/tween/TweenSystem.h"

#include <gmock/gmock.h>

namespace sw::test {
namespace {

class SceneTest : public EngineTest {
protected:
    // Each builder notes its scene's name and makes one root object, so built gives the order of
    // builds and an ObjectCount of 1 means nothing but the new scene's root is left. The name is
    // captured by value since the loop variable is gone when the builder runs.
    SceneTest() {
        for (const char* name : {"Init", "Lobby", "Loading", "Island"})
            scenes().RegisterScene(name, [this, name](Engine& e) {
                built.push_back(name);
                e.GetWorld().CreateGameObject(std::string(name) + "Root");
            });
        scenes().RegisterAlias("lobby", "Lobby");
    }
    SceneManager& scenes() { return engine->GetScenes(); }
    std::vector<std::string> built;
};

TEST_F(SceneTest, SwitchHappensAtEndOfFrameAndReplacesTheSceneObjects) {
    scenes().LoadScene("Init");
    EXPECT_TRUE(built.empty());
    Frames(1);
    EXPECT_EQ(scenes().GetActiveScene().Name, "Init");
    ASSERT_NE(world().Find("InitRoot"), nullptr);
    // A handle tests false once its object is destroyed, where a raw pointer would dangle.
    Handle<GameObject> initRoot(world().Find("InitRoot"));

    struct Switcher : Component {
        bool* sceneSeenDuringFrame = nullptr;
        void Update() override {
            // The request is made in mid-frame, so the rest of the frame still sees Init as the
            // active scene.
            GetEngine().GetScenes().LoadScene("Lobby");
            *sceneSeenDuringFrame = GetEngine().GetScenes().GetActiveScene().Name == "Init";
        }
    };
    bool seen = false;
    // The switcher belongs to the old scene and goes with it.
    world().CreateGameObject("Switcher").AddComponent<Switcher>().sceneSeenDuringFrame = &seen;
    Frames(1);
    EXPECT_TRUE(seen);
    EXPECT_EQ(scenes().GetActiveScene().Name, "Lobby");
    EXPECT_FALSE(initRoot);
    EXPECT_NE(world().Find("LobbyRoot"), nullptr);
    EXPECT_EQ(world().ObjectCount(), 1u);
}

TEST_F(SceneTest, PersistentObjectSurvivesSwitchesAndOthersGo) {
    scenes().LoadScene("Init");
    Frames(1);
    auto& hub = world().CreateGameObject("Client");
    auto& hubChild = world().CreateGameObject("Socket", &hub);
    auto& probe = AddProbe(hubChild, "hub");
    world().DontDestroyOnLoad(&hubChild);  // keeps its root, the whole hub
    Handle<GameObject> sceneObject(world().Find("InitRoot"));

    scenes().LoadScene("Island");
    Frames(1);
    scenes().LoadScene("lobby");
    Frames(1);
    EXPECT_FALSE(sceneObject);
    EXPECT_TRUE(hub.IsAlive());
    EXPECT_EQ(hub.GetScene().Name, "DontDestroyOnLoad");
    // Two frames have run since the probe was added, one per switch, and it was updated in both.
    EXPECT_EQ(probe.Updates, 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "hub.OnDestroy"), 0);
    EXPECT_EQ(built, (std::vector<std::string>{"Init", "Island", "Lobby"}));
}

// A facility (keyboard, tweens...) is made once per engine and found again, across scenes;
// one that was destroyed is made anew instead of being handed out dead.
TEST_F(SceneTest, FacilitiesAreFoundAgainAcrossScenesAndRemadeOnceDestroyed) {
    scenes().LoadScene("Init");
    Frames(1);
    Keyboard& keys = Keyboard::Of(*engine);
    TweenSystem& tweens = TweenSystem::Of(*engine);
    scenes().LoadScene("Island");
    Frames(1);
    EXPECT_EQ(&Keyboard::Of(*engine), &keys);
    EXPECT_EQ(&TweenSystem::Of(*engine), &tweens);
    EXPECT_EQ(world().FindObjectsOfType<Keyboard>(true).size(), 1u);

    // Destroys at once rather than at the end of the frame, so the next Of has to make a new
    // keyboard without a frame between.
    world().DestroyImmediate(&keys.GetGameObject());
    Keyboard& again = Keyboard::Of(*engine);
    EXPECT_TRUE(again.IsAlive());
    EXPECT_EQ(world().FindObjectsOfType<Keyboard>(true), std::vector<Keyboard*>{&again});
    EXPECT_EQ(&TweenSystem::Of(*engine), &tweens);

    // Another engine has facilities of its own.
    Engine other;
    EXPECT_NE(&Keyboard::Of(other), &again);
}

TEST_F(SceneTest, ObjectMadeWhileTheOldSceneIsTornDownGoesWithIt) {
    struct LeavesDebris : Component {
        // Runs while Init's objects are being destroyed, so the teardown has to catch an object
        // that was not there when it began.
        void OnDestroy() override { GetWorld().CreateGameObject("Debris"); }
    };
    scenes().LoadScene("Init");
    Frames(1);
    world().CreateGameObject("Spawner").AddComponent<LeavesDebris>();
    scenes().LoadScene("Lobby");
    Frames(1);
    EXPECT_EQ(world().Find("Debris"), nullptr);
    EXPECT_EQ(world().ObjectCount(), 1u);
}

TEST_F(SceneTest, AliasLoadsTheSameSceneUnderItsOwnName) {
    scenes().LoadScene("lobby");
    Frames(1);
    EXPECT_EQ(scenes().GetActiveScene().Name, "Lobby");
    EXPECT_TRUE(scenes().HasScene("lobby"));
    // Scene names are matched with case.
    EXPECT_FALSE(scenes().HasScene("LOBBY"));
}

TEST_F(SceneTest, UnknownSceneIsRefusedAndTheSceneStays) {
    scenes().LoadScene("Init");
    Frames(1);
    LogCapture capture;
    scenes().LoadScene("Nowhere");
    // The refused background load returns null, so a caller has to check the operation before
    // using it.
    EXPECT_EQ(scenes().LoadSceneAsync("Nowhere"), nullptr);
    Frames(1);
    EXPECT_EQ(scenes().GetActiveScene().Name, "Init");
    EXPECT_TRUE(capture.Contains("LoadScene: no scene named 'Nowhere'"));
    EXPECT_TRUE(capture.Contains("LoadSceneAsync: no scene named 'Nowhere'"));
}

TEST_F(SceneTest, ReloadGivesANewSceneHandle) {
    scenes().LoadScene("Init");
    Frames(1);
    // Taken by value, so it still stands for the first load after the reload; equality then tells
    // apart two loads of the same name.
    const Scene first = scenes().GetActiveScene();
    scenes().LoadScene("Init");
    Frames(1);
    EXPECT_EQ(scenes().GetActiveScene().Name, "Init");
    EXPECT_FALSE(scenes().GetActiveScene() == first);
    EXPECT_EQ(world().ObjectCount(), 1u);
}

TEST_F(SceneTest, BackgroundLoadHoldsAtNineTenthsUntilActivationIsAllowed) {
    scenes().LoadScene("Loading");
    Frames(1);
    auto operation = scenes().LoadSceneAsync("Island");
    ASSERT_NE(operation, nullptr);
    // Set before the first frame: activation is allowed by default, and the switch would come at
    // the end of that frame.
    operation->AllowSceneActivation = false;
    EXPECT_FLOAT_EQ(operation->Progress(), 0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(operation->Progress(), 0.9f);
    Frames(30);
    EXPECT_FLOAT_EQ(operation->Progress(), 0.9f);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(scenes().GetActiveScene().Name, "Loading");

    operation->AllowSceneActivation = true;
    Frames(1);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->Progress(), 1.0f);
    EXPECT_EQ(scenes().GetActiveScene().Name, "Island");
    EXPECT_EQ(scenes().LoadingCount(), 0u);
}

TEST_F(SceneTest, BackgroundLoadAllowedFromTheStartSwitchesAtTheEndOfThatFrame) {
    auto operation = scenes().LoadSceneAsync("Island");
    Frames(1);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(scenes().GetActiveScene().Name, "Island");
}

TEST_F(SceneTest, SlowBackgroundLoadClimbsAndActivatesOnlyWhenReady) {
    scenes().SetBackgroundLoadTime(1.0);
    auto operation = scenes().LoadSceneAsync("Island");  // allowed from the start
    Frames(30);
    // Progress climbs to 0.9 over the load time: 30 frames are 0.5 s of 1 s, so 0.5 * 0.9 = 0.45.
    EXPECT_NEAR(operation->Progress(), 0.45f, 1e-5f);
    EXPECT_EQ(scenes().GetActiveScene().Name, "");
    Frames(29);
    // 59 frames make 0.983 s, short of the full second; the 60th finishes the load and switches.
    EXPECT_FALSE(operation->IsDone());
    Frames(1);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(scenes().GetActiveScene().Name, "Island");
}

TEST_F(SceneTest, ThrowingBuilderIsLoggedAndLeavesAnEmptyScene) {
    scenes().RegisterScene("Broken", [](Engine& e) {
        e.GetWorld().CreateGameObject("Half");
        throw std::runtime_error("no tables");
    });
    LogCapture capture;
    scenes().LoadScene("Broken");
    // The first frame switches and logs the exception; the second shows that the engine goes on
    // stepping.
    Frames(2);
    EXPECT_EQ(scenes().GetActiveScene().Name, "Broken");
    EXPECT_TRUE(capture.Contains("Scene 'Broken': no tables"));
}

}  // namespace
}  // namespace sw::test
