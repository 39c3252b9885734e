/*
 * Checks when destroyed objects and components really go, in what order their callbacks run, and
 * when handles to them turn empty. Most tests build objects through world(), step the engine with
 * Frames, and read the journal, where each probe writes its tag and callback name. Destroy leaves
 * its target alive until the end of a frame, while DestroyImmediate tears it down inside the call.
 * Handles are the means of looking at a target after it has gone, since a raw pointer or reference
 * could not tell. The last test needs no frames and builds its own Engine.
 */
#include "EngineFixture.h"

#include <gmock/gmock.h>

namespace sw::test {
namespace {

using ::testing::ElementsAre;

TEST_F(EngineTest, DestroyTakesEffectAtEndOfFrameAndEmptiesHandles) {
    auto& object = world().CreateGameObject("Doomed");
    auto& child = world().CreateGameObject("Child", &object);
    auto& probe = AddProbe(child, "c");
    Handle<GameObject> handle(&object);
    Handle<Probe> probeHandle(&probe);

    struct Killer : Component {
        Handle<GameObject> target;
        bool sawAliveAfterDestroy = false;
        void Update() override {
            if (!target) return;
            Destroy(target.Get());
            sawAliveAfterDestroy = static_cast<bool>(target);
        }
    };
    auto& killer = world().CreateGameObject("Killer").AddComponent<Killer>();
    killer.target = handle;
    Frames(1);

    EXPECT_TRUE(killer.sawAliveAfterDestroy) << "the object lives until the end of the frame";
    EXPECT_FALSE(handle);
    EXPECT_EQ(probeHandle.Get(), nullptr);
    // The probe sits on the child, which was not destroyed itself but goes with its parent. It
    // still gets its LateUpdate, because the teardown waits until the frame's updates are over.
    EXPECT_THAT(journal, ElementsAre("c.Start", "c.Update", "c.LateUpdate", "c.OnDisable", "c.OnDestroy"));
    EXPECT_EQ(world().Find("Doomed"), nullptr);
    EXPECT_EQ(world().ObjectCount(), 1u);
}

// FramesAlive follows from the clock standing at 1/60 when Destroy is called. A delay of 0.5 is
// due at 31/60: 29 more frames bring the clock to 30/60, so the object is still there, and the
// 30th removes it. A delay of 0.51 is 30.6 frames, so it lasts 30 and goes in the 31st.
struct DelayCase {
    double Delay;
    int FramesAlive;  // frames after the call in which the object is still there (1/60 s frames)
    friend std::ostream& operator<<(std::ostream& out, const DelayCase& c) { return out << "delay " << c.Delay; }
};

class DestroyDelay : public EngineTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DestroyDelay, ObjectGoesAtEndOfFirstFrameAtLeastDelayLater) {
    auto& object = world().CreateGameObject("Timed");
    Handle<GameObject> handle(&object);
    // Moves the clock off zero, so a delay counted from time zero instead of from the call would
    // show up as an object gone one frame early.
    Frames(1);  // clock at 1/60
    world().Destroy(&object, GetParam().Delay);
    for (int frame = 1; frame <= GetParam().FramesAlive; ++frame) {
        Frames(1);
        ASSERT_TRUE(handle) << "gone too early, frame " << frame;
    }
    Frames(1);
    EXPECT_FALSE(handle);
}

INSTANTIATE_TEST_SUITE_P(Delays, DestroyDelay,
                         ::testing::Values(DelayCase{0.0, 0},      // end of the next frame run
                                           DelayCase{1.0 / 60, 0}, DelayCase{0.5, 29}, DelayCase{1.0, 59},
                                           DelayCase{0.51, 30}));

TEST_F(EngineTest, DestroyImmediateEmptiesHandlesAtOnceAndSelfDestructionIsSafe) {
    struct SelfDestruct : Component {
        bool ranAfter = false;
        void Update() override {
            GetWorld().DestroyImmediate(&GetGameObject());
            ranAfter = !IsAlive();  // memory must still be ours to read
        }
    };
    auto& object = world().CreateGameObject("Self");
    auto& component = object.AddComponent<SelfDestruct>();
    Handle<SelfDestruct> handle(&component);
    Frames(1);
    EXPECT_FALSE(handle);
    Frames(1);
    EXPECT_EQ(world().ObjectCount(), 0u);
}

TEST_F(EngineTest, DestroyingAComponentKeepsItsObject) {
    auto& object = world().CreateGameObject("Keep");
    auto& probe = AddProbe(object, "p");
    // Without a delay the component still gets its whole frame, which is why the journal below
    // starts with Start, Update and LateUpdate.
    world().Destroy(&probe);
    Frames(1);
    EXPECT_EQ(object.GetComponent<Probe>(), nullptr);
    EXPECT_TRUE(object.IsAlive());
    EXPECT_THAT(journal, ElementsAre("p.Start", "p.Update", "p.LateUpdate", "p.OnDisable", "p.OnDestroy"));

    LogCapture capture;
    // An object cannot be without its transform, so the request is refused with a log message and
    // the object stays whole.
    world().Destroy(&object.GetTransform());
    Frames(1);
    EXPECT_TRUE(capture.Contains("Transform cannot be destroyed"));
    EXPECT_TRUE(object.IsAlive());
}

TEST_F(EngineTest, OnDestroyThatDestroysAnotherObjectSettlesInTheSameFrame) {
    struct Chain : Component {
        Handle<GameObject> next;
        void OnDestroy() override { Destroy(next.Get()); }
    };
    auto& first = world().CreateGameObject("First");
    auto& second = world().CreateGameObject("Second");
    first.AddComponent<Chain>().next = &second;
    Handle<GameObject> secondHandle(&second);
    world().Destroy(&first);
    // Second is only marked for destruction while First is being torn down, so the end of the
    // frame must go on until nothing is left pending. One pass over a list fixed beforehand would
    // leave Second alive here.
    Frames(1);
    EXPECT_FALSE(secondHandle);
}

// Teardowns inside a teardown: an OnDisable and an OnDestroy of a tree being destroyed destroy
// other trees at once. Each tree still goes whole and in its order (all OnDisable, then all
// OnDestroy, parents before children), and the outer tree's later parts are not lost or run
// twice because the inner teardowns came between them.
TEST_F(EngineTest, TeardownsInsideATeardownEachGoWholeAndInOrder) {
    struct DestroysNow : Component {
        Handle<GameObject> OnDisableTarget, OnDestroyTarget;
        void OnDisable() override { GetWorld().DestroyImmediate(OnDisableTarget.Get()); }
        void OnDestroy() override { GetWorld().DestroyImmediate(OnDestroyTarget.Get()); }
    };
    // Builds a chain three deep, such as a, a1, a2, with a probe on each object.
    auto tree = [&](const std::string& tag) {
        auto& root = world().CreateGameObject(tag);
        AddProbe(root, tag);
        auto& child = world().CreateGameObject(tag + "1", &root);
        AddProbe(child, tag + "1");
        AddProbe(world().CreateGameObject(tag + "2", &child), tag + "2");
        return &root;
    };
    GameObject* outer = tree("a");
    GameObject* first = tree("b");
    GameObject* second = tree("c");
    // Added to a1 after its probe, so a1 writes its own entry before the trigger acts. Tree b
    // therefore falls between a1.OnDisable and a2.OnDisable, and tree c between a1.OnDestroy and
    // a2.OnDestroy.
    auto& trigger = outer->GetChild(0)->AddComponent<DestroysNow>();
    trigger.OnDisableTarget = first;
    trigger.OnDestroyTarget = second;
    Frames(1);
    // Drops the entries of the normal frame, leaving only the teardown to compare.
    journal.clear();

    world().DestroyImmediate(outer);
    EXPECT_THAT(journal, ElementsAre("a.OnDisable", "a1.OnDisable",                                 //
                                     "b.OnDisable", "b1.OnDisable", "b2.OnDisable",                 //
                                     "b.OnDestroy", "b1.OnDestroy", "b2.OnDestroy",                 //
                                     "a2.OnDisable", "a.OnDestroy", "a1.OnDestroy",                 //
                                     "c.OnDisable", "c1.OnDisable", "c2.OnDisable",                 //
                                     "c.OnDestroy", "c1.OnDestroy", "c2.OnDestroy", "a2.OnDestroy"));
    Frames(1);
    EXPECT_EQ(world().ObjectCount(), 0u);
}

// Declared outside the test because a local class cannot have static data members. The count is
// static so that it can be read without touching a component that may be gone.
struct Late : Component {
    static inline int Updates = 0;
    void Update() override { ++Updates; }
};

TEST_F(EngineTest, ComponentsAddedToADyingObjectNeverRun) {
    struct AddsOnDestroy : Component {
        void OnDestroy() override { AddComponent<Late>(); }
    };
    Late::Updates = 0;
    auto& object = world().CreateGameObject("Dying");
    object.AddComponent<AddsOnDestroy>();
    world().Destroy(&object);
    Frames(1);
    auto& other = world().CreateGameObject("Gone");
    world().DestroyImmediate(&other);
    Late& afterDeath = other.AddComponent<Late>();  // memory is kept to the end of the frame
    EXPECT_FALSE(afterDeath.IsAlive());
    Frames(3);
    EXPECT_EQ(Late::Updates, 0);
    EXPECT_EQ(world().ObjectCount(), 0u);
}

// Its vtable and counter take up the front of a ListeningPart, which pushes the Component part to
// a later address.
struct Listener {
    virtual ~Listener() = default;
    int Heard = 0;
};
// Component is not the first base: its address differs from the object's.
struct ListeningPart : Listener, Component {};

TEST(Handle, EmptyAndCastAndCompare) {
    Handle<GameObject> none;
    EXPECT_FALSE(none);
    EXPECT_TRUE(none == nullptr);
    Engine engine(EngineOptions{.AssetDir = "."});
    auto& object = engine.GetWorld().CreateGameObject("X");
    Handle<Component> asComponent(&object.GetTransform());
    EXPECT_TRUE(asComponent.Cast<Transform>());
    Handle<Transform> typed(&object.GetTransform());
    EXPECT_TRUE(asComponent == typed);
    auto& listening = object.AddComponent<ListeningPart>();
    Handle<ListeningPart> derived(&listening);
    Handle<Component> base(&listening);
    // The two handles were made from different pointer types, and the raw addresses differ, yet
    // they must compare equal because they name the same component.
    EXPECT_TRUE(derived == base);
    EXPECT_FALSE(derived == typed);
    EXPECT_EQ(base.Cast<ListeningPart>().Get(), &listening);
    // No frame runs after this, so the handles have to turn empty within the call.
    engine.GetWorld().DestroyImmediate(&object);
    EXPECT_FALSE(typed);
    EXPECT_TRUE(asComponent == none);
}

}  // namespace
}  // namespace sw::test
