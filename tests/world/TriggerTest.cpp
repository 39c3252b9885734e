// Trigger volumes on the fixed step: enter and exit order for overlapping volumes, a volume
// whose centre moves, scale, objects that are destroyed or deactivated, and the grid broad
// phase against testing every pair.
#include "platform/world/SphereTrigger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "platform/world/TriggerSystem.h"
#include "platform/world/WorldFacilities.h"
#include "tests/platform/EngineFixture.h"

namespace sw {
namespace {

using test::Journal;

// Writes "Self+Other" on enter and "Self-Other" on exit.
class Listener : public Component {
public:
    Journal* Out = nullptr;
    std::function<void(GameObject&)> OnEnter;

protected:
    void OnTriggerEnter(GameObject& other) override {
        if (Out) Out->push_back(GetGameObject().GetName() + "+" + other.GetName());
        if (OnEnter) OnEnter(other);
    }
    void OnTriggerExit(GameObject& other) override {
        if (Out) Out->push_back(GetGameObject().GetName() + "-" + other.GetName());
    }
};

// Moves its trigger's centre from `From` to `To` over `Seconds` of fixed steps.
class CentreMover : public Component {
public:
    glm::vec3 From{0}, To{0};
    float Seconds = 0.2f;

protected:
    void FixedUpdate() override {
        elapsed += static_cast<float>(GetTime().FixedDeltaTime());
        const float t = std::min(elapsed / Seconds, 1.0f);
        GetComponent<SphereTrigger>()->SetCenter(From + (To - From) * t);
    }

private:
    float elapsed = 0;
};

class TriggerTest : public test::EngineTest {
protected:
    TriggerTest() { RegisterWorld(*engine); }

    GameObject& Volume(const std::string& name, glm::vec3 at, float radius) {
        GameObject& obj = engine->GetWorld().CreateGameObject(name);
        obj.GetTransform().SetPosition(at);
        obj.AddComponent<SphereTrigger>().SetRadius(radius);
        obj.AddComponent<Listener>().Out = &notices;
        return obj;
    }
    // One frame of exactly one fixed step.
    void FixedStep() { engine->Step(engine->GetTime().FixedDeltaTime()); }
    Journal Take() { return std::exchange(notices, {}); }

    Journal notices;
};

TEST_F(TriggerTest, WalkingFromOneVolumeIntoAnOverlappingOneAndOutOfTheFirst) {
    Volume("A", {0, 0, 0}, 2);
    Volume("B", {3, 0, 0}, 2);  // A and B overlap each other
    GameObject& walker = Volume("W", {-6, 0, 0}, 0.5f);
    FixedStep();
    EXPECT_EQ(Take(), (Journal{"A+B", "B+A"}));

    struct Step {
        float X;
        Journal Expected;
    } walk[] = {
        {-3, {}},
        {-2, {"A+W", "W+A"}},            // within A only
        {1, {"B+W", "W+B"}},             // in both
        {2.5f, {}},
        {3, {"A-W", "W-A"}},             // out of A, still in B
        {9, {"B-W", "W-B"}},
    };
    for (const Step& s : walk) {
        walker.GetTransform().SetPosition({s.X, 0, 0});
        FixedStep();
        EXPECT_EQ(Take(), s.Expected) << "at x = " << s.X;
    }
}

TEST_F(TriggerTest, OneStepOutOfOneAndIntoAnotherReportsTheExitFirst) {
    Volume("A", {0, 0, 0}, 1);
    Volume("B", {10, 0, 0}, 1);
    GameObject& walker = Volume("W", {0, 0, 0}, 0.5f);
    FixedStep();
    EXPECT_EQ(Take(), (Journal{"A+W", "W+A"}));
    walker.GetTransform().SetPosition({10, 0, 0});
    FixedStep();
    EXPECT_EQ(Take(), (Journal{"A-W", "W-A", "B+W", "W+B"}));
}

TEST_F(TriggerTest, AVolumeWhoseCentreMovesDownIsEnteredWhenItReachesTheOther) {
    // As a dropped resource: radius 1, centre from 3 units up to its origin over 0.2 s.
    GameObject& res = Volume("Res", {0, 0, 0}, 1);
    auto& mover = res.AddComponent<CentreMover>();
    mover.From = {0, 3, 0};
    mover.To = {0, 0, 0};
    res.GetComponent<SphereTrigger>()->SetCenter(mover.From);
    Volume("Role", {0, 0, 0}, 0.6f);
    // Centre height after step k is 3 - 0.3 k; the two touch once it is 1.6 or lower: step 5.
    for (int k = 1; k <= 10; ++k) {
        FixedStep();
        EXPECT_EQ(Take(), k == 5 ? (Journal{"Res+Role", "Role+Res"}) : Journal{}) << "step " << k;
    }
}

TEST_F(TriggerTest, ChecksRunAfterEachFixedStepOfALongFrame) {
    Volume("A", {0, 0, 0}, 1);
    GameObject& walker = Volume("W", {5, 0, 0}, 0.5f);
    // A component that moves the walker in each fixed step: at the second step it arrives.
    struct Stepper : Component {
        int Steps = 0;
        void FixedUpdate() override {
            if (++Steps == 2) GetTransform().SetPosition({0, 0, 0});
            if (Steps == 3) GetTransform().SetPosition({5, 0, 0});
        }
    };
    walker.AddComponent<Stepper>();
    engine->Step(engine->GetTime().FixedDeltaTime() * 3);  // three fixed steps in one frame
    EXPECT_EQ(Take(), (Journal{"A+W", "W+A", "A-W", "W-A"}));
}

TEST_F(TriggerTest, RadiusAndCentreScaleWithTheObject) {
    GameObject& parent = engine->GetWorld().CreateGameObject("Parent");
    parent.GetTransform().SetLocalScale({2, 2, 2});
    GameObject& scaled = Volume("S", {0, 0, 0}, 1);  // world radius 2, centre (0, 0, 2)
    scaled.SetParent(&parent, false);
    scaled.GetComponent<SphereTrigger>()->SetCenter({0, 0, 1});
    Volume("P", {0, 0, 4.4f}, 0.5f);  // 2.4 from the centre: within 2 + 0.5
    FixedStep();
    EXPECT_EQ(Take(), (Journal{"S+P", "P+S"}));
    EXPECT_FLOAT_EQ(scaled.GetComponent<SphereTrigger>()->WorldRadius(), 2.0f);
}

TEST_F(TriggerTest, DestroyedDeactivatedOrDisabledVolumesSendTheirExits) {
    struct Case {
        const char* Name;
        std::function<void(GameObject&)> Leave;
    } cases[] = {
        {"destroyed", [&](GameObject& o) { engine->GetWorld().Destroy(&o); }},
        {"destroyed at once", [&](GameObject& o) { engine->GetWorld().DestroyImmediate(&o); }},
        {"deactivated", [](GameObject& o) { o.SetActive(false); }},
        {"trigger disabled", [](GameObject& o) { o.GetComponent<SphereTrigger>()->SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        GameObject& res = Volume("Res", {0, 0, 0}, 1);
        GameObject& role = Volume("Role", {0, 0, 0}, 0.5f);
        Handle<GameObject> resHandle(&res);
        FixedStep();
        EXPECT_EQ(Take(), (Journal{"Res+Role", "Role+Res"})) << c.Name;
        c.Leave(res);
        FixedStep();
        EXPECT_EQ(Take(), (Journal{"Res-Role", "Role-Res"})) << c.Name;
        FixedStep();
        EXPECT_EQ(Take(), Journal{}) << c.Name;
        engine->GetWorld().DestroyImmediate(&role);
        if (GameObject* left = resHandle.Get()) engine->GetWorld().DestroyImmediate(left);
        FixedStep();
        Take();
    }
}

TEST_F(TriggerTest, AReactivatedVolumeEntersAgain) {
    GameObject& res = Volume("Res", {0, 0, 0}, 1);
    Volume("Role", {0, 0, 0}, 0.5f);
    FixedStep();
    res.SetActive(false);
    res.SetActive(true);
    Take();
    FixedStep();
    // Re-registered, the resource is now the later volume of the pair.
    EXPECT_EQ(Take(), (Journal{"Role+Res", "Res+Role"}));
}

TEST_F(TriggerTest, AnEnterHandlerThatDestroysTheOtherObjectAtOnceIsSafe) {
    GameObject& trap = Volume("Trap", {0, 0, 0}, 1);
    Volume("X", {0, 0, 0}, 0.5f);
    Volume("Y", {0, 0, 0}, 0.5f);  // X and Y overlap each other too
    trap.GetComponent<Listener>()->OnEnter = [&](GameObject& other) {
        if (other.GetName() == "X") engine->GetWorld().DestroyImmediate(&other);
    };
    FixedStep();
    // X leaves at once from inside Trap's enter: its pairs end before their enters were sent.
    EXPECT_EQ(Take(), (Journal{"Trap+X", "Trap-X", "X-Trap", "Trap+Y", "Y+Trap"}));
    EXPECT_EQ(engine->GetWorld().Find("X"), nullptr);
}

TEST_F(TriggerTest, AHandlerThatThrowsIsLoggedAndTheOthersStillHear) {
    struct Thrower : Component {
        void OnTriggerEnter(GameObject&) override { throw std::runtime_error("bad resource"); }
    };
    GameObject& res = engine->GetWorld().CreateGameObject("Res");
    res.AddComponent<SphereTrigger>().SetRadius(1);
    res.AddComponent<Thrower>();
    res.AddComponent<Listener>().Out = &notices;
    Volume("Role", {0, 0, 0}, 0.5f);
    LogCapture log;
    FixedStep();
    EXPECT_TRUE(log.Contains("OnTriggerEnter of 'Res': bad resource"));
    EXPECT_EQ(Take(), (Journal{"Res+Role", "Role+Res"}));
}

TEST_F(TriggerTest, ASceneSwitchEndsThePairsOfTheOldScenesVolumes) {
    engine->GetScenes().RegisterScene("Island", [this](Engine&) { Volume("tree-1", {0, 0, 0}, 2); });
    engine->GetScenes().RegisterScene("Lobby", [](Engine&) {});
    engine->GetScenes().LoadScene("Island");
    engine->Step(0.02);
    GameObject& keeper = Volume("Keeper", {0, 0, 0}, 0.5f);
    engine->GetWorld().DontDestroyOnLoad(&keeper);
    FixedStep();
    EXPECT_EQ(Take(), (Journal{"tree-1+Keeper", "Keeper+tree-1"}));
    engine->GetScenes().LoadScene("Lobby");
    FixedStep();
    EXPECT_EQ(Take(), (Journal{"tree-1-Keeper", "Keeper-tree-1"}));
    // The checks go on after the switch for what was kept.
    Volume("Lobby thing", {0, 0, 0}, 1);
    FixedStep();
    EXPECT_EQ(Take(), (Journal{"Keeper+Lobby thing", "Lobby thing+Keeper"}));
}

TEST_F(TriggerTest, VolumesOnTheSameObjectDoNotTriggerEachOther) {
    GameObject& both = Volume("Both", {0, 0, 0}, 1);
    both.AddComponent<SphereTrigger>().SetRadius(2);
    FixedStep();
    EXPECT_EQ(Take(), Journal{});
}

TEST_F(TriggerTest, GridFindsExactlyThePairsEveryPairTestFinds) {
    // Small, large and grid-sized spheres, some far larger than a cell, across several cells.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-40, 40), small(0.1f, 3.0f);
    std::vector<SphereTrigger*> volumes;
    for (int i = 0; i < 300; ++i) {
        GameObject& o = engine->GetWorld().CreateGameObject("V" + std::to_string(i));
        o.GetTransform().SetPosition({pos(rng), pos(rng) * 0.1f, pos(rng)});
        auto& v = o.AddComponent<SphereTrigger>();
        v.SetRadius(i % 50 == 0 ? 200.0f : (i % 7 == 0 ? 8.0f : small(rng)));
        volumes.push_back(&v);
    }
    for (float cell : {1.0f, 8.0f, 64.0f}) {
        TriggerSystem::Of(*engine).SetCellSize(cell);
        FixedStep();
        std::vector<std::pair<std::uint64_t, std::uint64_t>> expected;
        for (std::size_t i = 0; i < volumes.size(); ++i)
            for (std::size_t j = i + 1; j < volumes.size(); ++j) {
                const glm::vec3 d = volumes[i]->WorldCenter() - volumes[j]->WorldCenter();
                const float reach = volumes[i]->WorldRadius() + volumes[j]->WorldRadius();
                if (glm::dot(d, d) <= reach * reach)
                    expected.emplace_back(volumes[i]->Serial(), volumes[j]->Serial());
            }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(TriggerSystem::Of(*engine).Overlaps(), expected) << "cell size " << cell;
    }
}

}  // namespace
}  // namespace sw
