/*
 * Checks the frame loop's timing: how many fixed steps fit in a frame, that the clock doesn't
 * drift, and in which order the phases of a frame run. Most tests drive the fixture's engine with
 * Frames or Step and read the results from small probe components or registered systems. The
 * headless runner is tested on an engine of its own, and the seeded random generator is checked
 * without an engine.
 */
#include "EngineFixture.h"

#include "platform/core/Random.h"

#include <gmock/gmock.h>

#include <numeric>

namespace sw::test {
namespace {

// StepsPerFrame holds the expected number of fixed steps for each frame in turn, so its length
// also sets how many frames are run.
struct FixedCase {
    double FrameDt;
    double FixedDt;
    std::vector<int> StepsPerFrame;
    friend std::ostream& operator<<(std::ostream& out, const FixedCase& c) {
        return out << "frame " << c.FrameDt << " fixed " << c.FixedDt;
    }
};

class FixedSteps : public EngineTest, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedSteps, AsManyAsTheAccumulatedTimeAllows) {
    const auto& c = GetParam();
    engine->GetTime().SetFixedDeltaTime(c.FixedDt);
    auto& probe = AddProbe(world().CreateGameObject("P"), "p");
    std::vector<int> steps;
    for (std::size_t i = 0; i < c.StepsPerFrame.size(); ++i) {
        // The probe's counter is cumulative, so the steps of one frame are the difference across
        // Step.
        const int before = probe.FixedUpdates;
        engine->Step(c.FrameDt);
        steps.push_back(probe.FixedUpdates - before);
    }
    EXPECT_EQ(steps, c.StepsPerFrame);
}

// In the long-frame case 0.05 s runs 2 steps and leaves 0.01; the next frame then has 0.06 and
// runs 3, leaving nothing. In the short one four frames of 0.005 make up a single step. In the
// stall, 10 s would need 500 steps but only 100 run.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixedSteps,
    ::testing::Values(
        // 60 fps against 0.02 s: 0.0167, 0.0333, 0.05, 0.0667, 0.0833, 0.1 -> 0, 1, 1, 1, 1, 1 (5 steps in 0.1 s)
        FixedCase{1.0 / 60, 0.02, {0, 1, 1, 1, 1, 1}},
        // frame equals the step: one each, no drift
        FixedCase{0.02, 0.02, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        // long frames: several steps, the remainder carried over
        FixedCase{0.05, 0.02, {2, 3, 2, 3}},
        // short frames
        FixedCase{0.005, 0.02, {0, 0, 0, 1, 0, 0, 0, 1}},
        // a stall is capped at the per-frame limit and the surplus dropped
        FixedCase{10.0, 0.02, {100, 100}}));

TEST_F(EngineTest, FrameClockIsExactAfterManyFramesAndDeltaIsFixedDuringFixedUpdate) {
    struct Watch : Component {
        // -1 marks a callback that never ran, so a missing call can't pass as a valid delta.
        double fixedDelta = -1;
        double frameDelta = -1;
        // The same DeltaTime call gives the fixed step here and the frame's length in Update.
        void FixedUpdate() override { fixedDelta = GetTime().DeltaTime(); }
        void Update() override { frameDelta = GetTime().DeltaTime(); }
    };
    auto& watch = world().CreateGameObject("W").AddComponent<Watch>();
    Frames(6000);
    // 6000 frames of 1/60 s make 100 s. The comparison is exact on purpose, because the rounding
    // errors of a running sum of 1/60 would show up here.
    EXPECT_EQ(engine->GetTime().TimeSinceStart(), 100.0);
    EXPECT_EQ(engine->GetTime().FrameCount(), 6000);
    EXPECT_DOUBLE_EQ(watch.fixedDelta, 0.02);
    EXPECT_DOUBLE_EQ(watch.frameDelta, 1.0 / 60);
    EXPECT_NEAR(engine->GetTime().FixedTime(), 100.0, 1e-9);
    // A change of delta keeps the clock continuous.
    engine->Step(0.5);
    EXPECT_DOUBLE_EQ(engine->GetTime().TimeSinceStart(), 100.5);
}

TEST_F(EngineTest, SystemsRunAtTheirPhaseInFrameOrder) {
    Journal order;
    struct Hooks : Component {
        Journal* out = nullptr;
        void FixedUpdate() override { out->push_back("FixedUpdate"); }
        void Update() override {
            out->push_back("Update");
            // Update runs each frame, but the call and the coroutine are to be started only once.
            // The coroutine then resumes in the second frame, the one that is compared.
            if (!invoked) {
                invoked = true;
                Invoke([this] { out->push_back("Invoke"); }, 0.0);
                StartCoroutine(Step());
            }
        }
        void LateUpdate() override { out->push_back("LateUpdate"); }
        Routine Step() {
            co_await NextFrame{};
            out->push_back("Routine");
        }
        bool invoked = false;
    };
    // With the fixed step equal to the frame length, each frame holds one FixedUpdate.
    engine->GetTime().SetFixedDeltaTime(1.0 / 60);
    auto& hooks = world().CreateGameObject("H").AddComponent<Hooks>();
    hooks.out = &order;
    // Registered in a shuffled order, so the expected sequence can come only from the phases. The
    // lambda copies phase because the loop variable changes.
    for (EFramePhase phase : {EFramePhase::Render, EFramePhase::EndOfFrame, EFramePhase::Tweens, EFramePhase::Animators,
                              EFramePhase::FixedStep, EFramePhase::Input})
        engine->AddSystem(phase, FramePhaseName(phase), [&order, phase] { order.push_back(FramePhaseName(phase)); });
    // The first frame only gets the coroutine to its wait; its entries are thrown away.
    Frames(1);
    order.clear();
    Frames(1);
    EXPECT_THAT(order, ::testing::ElementsAre("Input", "FixedUpdate", "FixedStep", "Update", "Routine", "Animators",
                                              "Tweens", "LateUpdate", "EndOfFrame", "Render"));
}

// Faulty throws in each frame, yet the frames go on. Counting runs in the first two and stops once
// its id is removed.
TEST_F(EngineTest, SystemsCanBeRemovedAndFaultsAreLogged) {
    int runs = 0;
    const SystemId id = engine->AddSystem(EFramePhase::Tweens, "Counting", [&runs] { ++runs; });
    engine->AddSystem(EFramePhase::Tweens, "Faulty", [] { throw std::runtime_error("tween broke"); });
    LogCapture capture;
    Frames(2);
    engine->RemoveSystem(id);
    Frames(2);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(capture.Contains("System 'Faulty' (Tweens): tween broke"));
}

// Each nested Step is refused with a log line and doesn't advance the clock, so two frames count
// as 2, not 4.
TEST_F(EngineTest, StepFromInsideAFrameIsRefused) {
    struct Nested : Component {
        void Update() override { GetEngine().Step(1.0); }
    };
    world().CreateGameObject("N").AddComponent<Nested>();
    LogCapture capture;
    Frames(2);
    EXPECT_EQ(engine->GetTime().FrameCount(), 2);
    EXPECT_EQ(capture.CountContaining("called from inside a frame"), 2u);
}

TEST(HeadlessRunner, StepsTheVirtualClockAndStopsOnQuit) {
    Engine engine(EngineOptions{.AssetDir = "."});
    HeadlessRunner runner(engine, 0.1);
    runner.Step(5);
    EXPECT_DOUBLE_EQ(engine.GetTime().TimeSinceStart(), 0.5);
    // Five frames are done, so three more reach frame 8, well inside the 10 s limit. The next call
    // never meets its condition and gives up after 1 s, which is 10 frames of 0.1 s, hence 18
    // below.
    EXPECT_TRUE(runner.StepUntil([&] { return engine.GetTime().FrameCount() == 8; }, 10.0));
    EXPECT_FALSE(runner.StepUntil([] { return false; }, 1.0));
    EXPECT_EQ(engine.GetTime().FrameCount(), 18);
    engine.AddSystem(EFramePhase::EndOfFrame, "Quit", [&] {
        if (engine.GetTime().FrameCount() == 20) engine.Quit();
    });
    // Run starts at frame 18 and the system quits at frame 20, so it returns the 2 frames it ran
    // itself.
    EXPECT_EQ(runner.Run(), 2);
    EXPECT_TRUE(engine.IsQuitRequested());
}

TEST(Random, SeededSequencesRepeatAndStayInRange) {
    Random::InitState(42);
    std::vector<float> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random::Range(-2.0f, 3.0f));
    // The generator's state is shared, so seeding again with the same value must replay the same
    // sequence exactly.
    Random::InitState(42);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(-2.0f, 3.0f), first[static_cast<std::size_t>(i)]);
    for (float value : first) {
        EXPECT_GE(value, -2.0f);
        EXPECT_LE(value, 3.0f);
    }
    std::vector<int> seen(3, 0);
    for (int i = 0; i < 300; ++i) {
        const int value = Random::Range(0, 3);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 3) << "the int form excludes max";
        ++seen[static_cast<std::size_t>(value)];
    }
    // With a fixed seed the 300 draws are the same in each run; each of 0, 1 and 2 has to turn up.
    EXPECT_THAT(seen, ::testing::Each(::testing::Gt(0)));
    // An empty range gives back its lower bound, in the int form as well, although that excludes
    // max.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(1.5f, 1.5f), 1.5f);
}

}  // namespace
}  // namespace sw::test
