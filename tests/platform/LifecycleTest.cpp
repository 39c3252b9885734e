/*
 * Steps a real engine frame by frame and compares what the hooks wrote with the exact sequence
 * expected. The hook tests put a probe or a small local component on an object, run some frames
 * and read the fixture's journal, some clearing it between phases. A probe is silent until its
 * journal pointer is set, which happens after it is added, so hooks that run inside AddComponent
 * are missing from its record. The last tests check lookups, sibling order and reparenting on the
 * object tree.
 */
#include <gmock/gmock.h>

#include "EngineFixture.h"

namespace sw::test {
namespace {

using ::testing::ElementsAre;

TEST_F(EngineTest, HooksRunInFrameOrderAndStartPrecedesFirstUpdate) {
    auto& object = world().CreateGameObject("A");
    // Probe hooks are journaled only after Out is set, so attach by hand to see Awake too.
    auto& probe = object.AddComponent<Probe>();
    EXPECT_TRUE(probe.HasAwoken());
    probe.Out = &journal;
    probe.Tag = "a";
    // Awake and OnEnable have already run inside AddComponent, while Out was still null, so
    // nothing was noted.
    EXPECT_TRUE(journal.empty());

    // 1/60 s frames: the first fixed step (0.02 s) falls in the second frame.
    Frames(2);
    // Time is 1/60 = 0.0167 s after frame 1, short of 0.02, and 0.0333 s after frame 2, so one
    // fixed step runs there, ahead of that frame's Update. Start comes once, in the first frame.
    EXPECT_THAT(journal, ElementsAre("a.Start", "a.Update", "a.LateUpdate", "a.FixedUpdate", "a.Update",
                                     "a.LateUpdate"));
}

// The frame loop visits a component only for the hooks its type overrides: declared public,
// protected or private, by the type itself or by a base between it and Component. A type with
// no hook of its own still starts.
TEST_F(EngineTest, EveryOverriddenHookRunsWhereverItIsDeclared) {
    // A local class cannot use the function's automatic variables, so the hooks reach the journal
    // through a static. It is set again on each run because the journal belongs to one fixture
    // object.
    static Journal* sink = nullptr;
    sink = &journal;
    struct Public : Component {
        void Update() override { sink->push_back("public.Update"); }
    };
    struct Protected : Component {
    protected:
        void LateUpdate() override { sink->push_back("protected.LateUpdate"); }
    };
    struct Private : Component {
    private:
        void FixedUpdate() override { sink->push_back("private.FixedUpdate"); }
    };
    struct Base : Component {
    protected:
        void Update() override { sink->push_back("base.Update"); }
    };
    // Inherits Update from Base and must still be visited for it, though it declares just Start
    // itself.
    struct Derived : Base {
        void Start() override { sink->push_back("derived.Start"); }
    };
    struct Quiet : Component {
        void Start() override { sink->push_back("quiet.Start"); }
    };
    auto& object = world().CreateGameObject("A");
    object.AddComponent<Public>();
    object.AddComponent<Protected>();
    object.AddComponent<Private>();
    object.AddComponent<Derived>();
    object.AddComponent<Quiet>();
    Frames(2);  // the first fixed step falls in the second frame
    // Both Starts precede the first Update, and within one hook the components run in the order
    // they were added: public before base.
    EXPECT_THAT(journal, ElementsAre("derived.Start", "quiet.Start", "public.Update", "base.Update",
                                     "protected.LateUpdate", "private.FixedUpdate", "public.Update",
                                     "base.Update", "protected.LateUpdate"));
}

TEST_F(EngineTest, AwakeAndOnEnableAtOnceOnAnActiveObject) {
    auto& object = world().CreateGameObject("A");
    // Journal through a static so Awake is seen: the component is constructed before it is added.
    static Journal* sink = nullptr;
    sink = &journal;
    struct Recording : Component {
        void Awake() override { sink->push_back("Awake"); }
        void OnEnable() override { sink->push_back("OnEnable"); }
        void Start() override { sink->push_back("Start"); }
    };
    object.AddComponent<Recording>();
    EXPECT_THAT(journal, ElementsAre("Awake", "OnEnable"));
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("Awake", "OnEnable", "Start"));
}

TEST_F(EngineTest, InactiveObjectWakesOnActivationAndNeverUpdatesWhileInactive) {
    engine->GetTime().SetFixedDeltaTime(1000.0);  // keep fixed steps out of the journal
    auto& parent = world().CreateGameObject("Parent");
    auto& child = world().CreateGameObject("Child", &parent);
    // The parent goes inactive before the probe is added, so Awake is put off until activation. By
    // then AddProbe has set Out, which is why this journal does show Awake.
    parent.SetActive(false);
    auto& probe = AddProbe(child, "c");
    EXPECT_FALSE(probe.HasAwoken());
    Frames(3);
    EXPECT_EQ(probe.Updates, 0);
    EXPECT_TRUE(journal.empty());

    parent.SetActive(true);
    EXPECT_THAT(journal, ElementsAre("c.Awake", "c.OnEnable"));
    journal.clear();
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("c.Start", "c.Update", "c.LateUpdate"));
    journal.clear();

    parent.SetActive(false);
    EXPECT_THAT(journal, ElementsAre("c.OnDisable"));
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
}

TEST_F(EngineTest, DisabledComponentStartsOnlyWhenEnabled) {
    engine->GetTime().SetFixedDeltaTime(1000.0);  // keep fixed steps out of the journal
    auto& object = world().CreateGameObject("A");
    auto& probe = AddProbe(object, "p");
    probe.SetEnabled(false);
    EXPECT_THAT(journal, ElementsAre("p.OnDisable"));
    journal.clear();
    Frames(2);
    EXPECT_TRUE(journal.empty());
    probe.SetEnabled(true);
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"));
}

TEST_F(EngineTest, ComponentAddedDuringUpdateStartsNextFrame) {
    engine->GetTime().SetFixedDeltaTime(1000.0);  // keep fixed steps out of the journal
    struct Spawner : Component {
        Journal* out = nullptr;
        Probe* spawned = nullptr;
        void Update() override {
            // Update runs again in the second frame; without this guard it would add a second
            // probe.
            if (spawned) return;
            spawned = &AddComponent<Probe>();
            spawned->Out = out;
            spawned->Tag = "late";
        }
    };
    auto& spawner = world().CreateGameObject("S").AddComponent<Spawner>();
    spawner.out = &journal;
    Frames(1);
    EXPECT_TRUE(journal.empty()) << "a component added in Update must not run the rest of that frame";
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("late.Start", "late.Update", "late.LateUpdate"));
}

TEST_F(EngineTest, HookExceptionIsLoggedAndTheFrameGoesOn) {
    struct Faulty : Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    LogCapture capture;
    world().CreateGameObject("Bad").AddComponent<Faulty>();
    // Created after 'Bad', so its count would stay 0 if the exception ended the update loop.
    auto& probe = AddProbe(world().CreateGameObject("Good"), "g");
    Frames(1);
    EXPECT_TRUE(capture.Contains("Update of 'Bad': boom"));
    EXPECT_EQ(probe.Updates, 1);
}

TEST_F(EngineTest, GetComponentLookups) {
    struct Marker : Component {};
    auto& root = world().CreateGameObject("Root");
    auto& child = world().CreateGameObject("Child", &root);
    auto& grandchild = world().CreateGameObject("Grand", &child);
    auto& marker = grandchild.AddComponent<Marker>();

    EXPECT_EQ(root.GetComponent<Marker>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Marker>(), &marker);
    // The search begins at the object itself: the grandchild's own Transform is found, not its
    // parent's.
    EXPECT_EQ(grandchild.GetComponentInParent<Transform>(), &grandchild.GetTransform());
    EXPECT_EQ(root.Find("Child/Grand"), &grandchild);
    EXPECT_EQ(root.Find("Child/Nope"), nullptr);
    EXPECT_EQ(world().Find("Root/Child/Grand"), &grandchild);
    EXPECT_EQ(world().FindObjectOfType<Marker>(), &marker);

    // Deactivating the middle object hides the marker below it from the default searches; passing
    // true includes inactive objects.
    child.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Marker>(true), &marker);
    EXPECT_EQ(world().FindObjectOfType<Marker>(), nullptr);
    EXPECT_EQ(world().FindObjectOfType<Marker>(true), &marker);
    EXPECT_EQ(world().Find("Grand"), nullptr);
}

TEST_F(EngineTest, SiblingOrderCanBeChanged) {
    auto& parent = world().CreateGameObject("Parent");
    for (const char* name : {"A", "B", "C"}) world().CreateGameObject(name, &parent);
    auto names = [&] {
        std::string out;
        for (GameObject* child : parent.GetChildren()) out += child->GetName();
        return out;
    };
    parent.Find("A")->SetAsLastSibling();
    EXPECT_EQ(names(), "BCA");
    // The index counts places after the child is taken out: BCA without A is BC, and A at 1 gives
    // BAC.
    parent.Find("A")->SetSiblingIndex(1);
    EXPECT_EQ(names(), "BAC");
    EXPECT_EQ(parent.Find("C")->GetSiblingIndex(), 2u);
    parent.Find("C")->SetAsFirstSibling();
    EXPECT_EQ(names(), "CBA");
    // An index past the end is cut to the last place.
    parent.Find("B")->SetSiblingIndex(99);
    EXPECT_EQ(names(), "CAB");
}

TEST_F(EngineTest, SetParentRefusesCyclesAndKeepsWorldPosition) {
    auto& a = world().CreateGameObject("A");
    auto& b = world().CreateGameObject("B", &a);
    a.GetTransform().SetPosition({10, 0, 0});
    b.GetTransform().SetLocalPosition({1, 0, 0});
    LogCapture capture;
    // b is already a's child, so this would close a loop; the call is refused with a log line and
    // a stays a root.
    a.SetParent(&b);
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_TRUE(capture.Contains("SetParent"));

    // By default the world position is kept: 10 + 1 = 11 becomes b's local position as a root.
    // Passing false keeps the local position instead, so under a it ends at 10 + 11 = 21.
    b.SetParent(nullptr);
    EXPECT_EQ(b.GetTransform().Position(), glm::vec3(11, 0, 0));
    b.SetParent(&a, false);
    EXPECT_EQ(b.GetTransform().Position(), glm::vec3(21, 0, 0));
}

}  // namespace
}  // namespace sw::test
