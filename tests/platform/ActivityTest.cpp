// The frame loop's bookkeeping: an object's activity is cached and must follow every change of
// its own flag and of its parents, and only components waiting to start are visited for Start,
// in the order they were added, whatever order they woke in.
#include <gmock/gmock.h>

#include "EngineFixture.h"

namespace sw::test {
namespace {

using ::testing::ElementsAre;

TEST_F(EngineTest, CachedActivityFollowsFlagsAndParents) {
    // A tree A/B/C and two loose roots, Off inactive, On active; each case changes one thing
    // and reads C (and its probe) after it.
    struct Case {
        const char* name;
        void (*change)(GameObject& a, GameObject& b, GameObject& c, GameObject& on, GameObject& off);
        bool active;
    };
    const Case cases[] = {
        {"untouched", [](GameObject&, GameObject&, GameObject&, GameObject&, GameObject&) {}, true},
        {"root off", [](GameObject& a, GameObject&, GameObject&, GameObject&, GameObject&) { a.SetActive(false); },
         false},
        {"middle off", [](GameObject&, GameObject& b, GameObject&, GameObject&, GameObject&) { b.SetActive(false); },
         false},
        {"root off and on again",
         [](GameObject& a, GameObject&, GameObject& c, GameObject&, GameObject&) {
             a.SetActive(false);
             (void)c.ActiveInHierarchy();  // cached while off
             a.SetActive(true);
         },
         true},
        {"moved under an inactive root",
         [](GameObject&, GameObject&, GameObject& c, GameObject&, GameObject& off) { c.SetParent(&off); }, false},
        {"moved out from under an inactive middle",
         [](GameObject&, GameObject& b, GameObject& c, GameObject& on, GameObject&) {
             b.SetActive(false);
             (void)c.ActiveInHierarchy();
             c.SetParent(&on);
         },
         true},
        {"middle moved under an inactive root",
         [](GameObject&, GameObject& b, GameObject&, GameObject&, GameObject& off) { b.SetParent(&off); }, false},
        {"middle moved to the top while its old root is off",
         [](GameObject& a, GameObject& b, GameObject& c, GameObject&, GameObject&) {
             a.SetActive(false);
             (void)c.ActiveInHierarchy();
             b.SetParent(nullptr);
         },
         true},
        {"inactive root activated",
         [](GameObject&, GameObject&, GameObject& c, GameObject&, GameObject& off) {
             c.SetParent(&off);
             (void)c.ActiveInHierarchy();
             off.SetActive(true);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& a = world().CreateGameObject("A");
        auto& b = world().CreateGameObject("B", &a);
        auto& leaf = world().CreateGameObject("C", &b);
        auto& on = world().CreateGameObject("On");
        auto& off = world().CreateGameObject("Off");
        off.SetActive(false);
        Probe& probe = AddProbe(leaf, c.name);
        EXPECT_TRUE(leaf.ActiveInHierarchy());  // filled before the change
        c.change(a, b, leaf, on, off);
        EXPECT_EQ(leaf.ActiveInHierarchy(), c.active);
        EXPECT_EQ(probe.IsActiveAndEnabled(), c.active);
        const int before = probe.Updates;
        Frames(1);
        EXPECT_EQ(probe.Updates > before, c.active);
        for (GameObject* root : {&a, &on, &off}) world().DestroyImmediate(root);
        if (b.IsAlive()) world().DestroyImmediate(&b);
    }
}

TEST_F(EngineTest, StartsComeInTheOrderComponentsWereAddedWhateverOrderTheyWoke) {
    engine->GetTime().SetFixedDeltaTime(1000.0);  // keep fixed steps out of the journal
    auto& early = world().CreateGameObject("Early");
    early.SetActive(false);
    AddProbe(early, "early");
    auto& late = world().CreateGameObject("Late");
    AddProbe(late, "late");
    early.SetActive(true);  // wakes after "late"
    journal.clear();
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("early.Start", "late.Start", "early.Update", "late.Update", "early.LateUpdate",
                                     "late.LateUpdate"));
}

TEST_F(EngineTest, AComponentAddedInStartStartsInTheSamePassAndOneSkippedWhileOffStartsLater) {
    engine->GetTime().SetFixedDeltaTime(1000.0);
    static Journal* sink = nullptr;
    sink = &journal;
    struct Maker : Component {
        void Start() override {
            sink->push_back("maker.Start");
            struct Made : Component {
                void Start() override { sink->push_back("made.Start"); }
            };
            AddComponent<Made>();
        }
    };
    auto& object = world().CreateGameObject("M");
    object.AddComponent<Maker>();
    // Woken, then off before its first frame: it waits, without a Start, until it is on again.
    auto& other = world().CreateGameObject("O");
    Probe& probe = AddProbe(other, "o");
    other.SetActive(false);
    journal.clear();
    Frames(2);
    EXPECT_THAT(journal, ElementsAre("maker.Start", "made.Start"));
    EXPECT_FALSE(probe.HasStarted());
    journal.clear();
    other.SetActive(true);
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("o.OnEnable", "o.Start", "o.Update", "o.LateUpdate"));
}

}  // namespace
}  // namespace sw::test
