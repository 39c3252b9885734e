// Easing curves and tweens stepped by frame.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/tween/TweenSystem.h"
#include "platform/tween/Tweener.h"
#include "platform/ui/RectTransform.h"

namespace sw {
namespace {

// Checks the easing curves at their ends and at a few known points, then moves values with tweens.
// The Tweener tests work on local variables through getter and setter lambdas and choose each time
// step themselves, so the expected values are plain fractions of the duration. The last test
// leaves the stepping to Engine::Step, with tweens made on a RectTransform and on a Transform.
TEST(Ease, EveryCurveRunsFromZeroToOne) {
    // Runs over the numeric enum values, so a curve declared after OutBack would need a new bound
    // here.
    for (int e = 0; e <= static_cast<int>(EEase::OutBack); ++e) {
        auto ease = static_cast<EEase>(e);
        EXPECT_FLOAT_EQ(Evaluate(ease, 0), 0) << e;
        EXPECT_NEAR(Evaluate(ease, 1), 1, 1e-6) << e;
        EXPECT_NEAR(Evaluate(ease, 2), 1, 1e-6) << e;  // clamped
    }
    EXPECT_FLOAT_EQ(Evaluate(EEase::Linear, 0.25f), 0.25f);
    // The quadratic curves mirror each other: 1 - (1 - 0.5)^2 = 0.75 on the way out, 0.5^2 = 0.25
    // on the way in.
    EXPECT_FLOAT_EQ(Evaluate(EEase::OutQuad, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(Evaluate(EEase::InQuad, 0.5f), 0.25f);
    EXPECT_GT(Evaluate(EEase::OutBack, 0.8f), 1.0f);  // overshoot
    EXPECT_EQ(EaseFromName("InOutSine"), EEase::InOutSine);
    EXPECT_FALSE(EaseFromName("Bouncy").has_value());
}

TEST(Tweener, MovesFromCurrentValueAndCompletesOnce) {
    Tweener tweens;
    float value = 10;
    int completed = 0;
    tweens.To<float>([&] { return value; }, [&](const float& v) { value = v; }, 20.0f, 1.0f, EEase::Linear,
                     {}, [&] { ++completed; });
    value = 0;  // the start is read on the first step, not when the tween is made
    // A quarter of the way from 0 to 20 is 5; had the start been read at creation, it would be
    // 12.5.
    tweens.Update(0.25f);
    EXPECT_FLOAT_EQ(value, 5);
    tweens.Update(0.25f);
    EXPECT_FLOAT_EQ(value, 10);
    // The total is now 1.1 s, past the 1 s duration, and the value still lands on 20.
    tweens.Update(0.6f);
    EXPECT_FLOAT_EQ(value, 20);
    EXPECT_EQ(completed, 1);
    tweens.Update(0.5f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST(Tweener, KillStopsWhereItStandsOrJumpsToTheEnd) {
    Tweener tweens;
    glm::vec2 pos{0, 0};
    auto get = [&] { return pos; };
    auto set = [&](const glm::vec2& v) { pos = v; };
    auto id = tweens.To<glm::vec2>(get, set, {0, 100}, 1.0f, EEase::Linear);
    tweens.Update(0.5f);
    // Without the second argument the value stays at the halfway point, and the later step no
    // longer moves it.
    EXPECT_TRUE(tweens.Kill(id));
    EXPECT_FALSE(tweens.IsActive(id));
    tweens.Update(0.5f);
    EXPECT_EQ(pos, glm::vec2(0, 50));

    id = tweens.To<glm::vec2>(get, set, {0, 0}, 1.0f, EEase::Linear);
    // Killed before its first step, this tween still writes its end value.
    EXPECT_TRUE(tweens.Kill(id, true));
    EXPECT_EQ(pos, glm::vec2(0, 0));
    EXPECT_FALSE(tweens.Kill(id));
}

TEST(Tweener, EndsQuietlyWhenTheTargetIsGone) {
    Tweener tweens;
    bool alive = true;
    float value = 0;
    bool completed = false;
    tweens.To<float>([&] { return value; }, [&](const float& v) { value = v; }, 1.0f, 1.0f, EEase::Linear,
                     [&] { return alive; }, [&] { completed = true; });
    tweens.Update(0.5f);
    // The next step would have finished the tween; instead nothing is written and the completion
    // callback is skipped.
    alive = false;
    tweens.Update(0.5f);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_FALSE(completed);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST(Tweener, TweenStartedInACallbackStepsNextFrame) {
    Tweener tweens;
    float a = 0, b = 0;
    // A zero duration finishes on the first step, so the callback adds a tween while Update is
    // still running.
    tweens.To<float>([&] { return a; }, [&](const float& v) { a = v; }, 1.0f, 0.0f, EEase::Linear, {},
                     [&] {
                         tweens.To<float>([&] { return b; }, [&](const float& v) { b = v; }, 1.0f, 0.0f,
                                          EEase::Linear);
                     });
    tweens.Update(0.1f);
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_FLOAT_EQ(b, 0);
    tweens.Update(0.1f);
    EXPECT_FLOAT_EQ(b, 1);
}

}  // namespace
}  // namespace sw

namespace sw {
namespace {

// Tweens in the engine's frame: the panel slide of the bag (1 s up, then 0.5 s down).
TEST(TweenSystem, SlidesAPanelInTheFrameAndStopsWithIt) {
    Engine engine;
    auto& panel = engine.GetWorld().CreateGameObject("Panel").AddComponent<RectTransform>();
    panel.Layout.AnchoredPosition = {0, -300};
    bool up = false;
    Tween::AnchorMoveY(panel, 0, 1.0f, EEase::Linear, [&] { up = true; });
    // 30 frames of 1/60 s make half of the 1 s slide: -300 becomes -150.
    for (int i = 0; i < 30; ++i) engine.Step(1.0 / 60);
    EXPECT_NEAR(panel.Layout.AnchoredPosition.y, -150, 1e-3);
    for (int i = 0; i < 30; ++i) engine.Step(1.0 / 60);
    EXPECT_TRUE(up);
    EXPECT_FLOAT_EQ(panel.Layout.AnchoredPosition.y, 0);

    auto& box = engine.GetWorld().CreateGameObject("Box");
    Tween::LocalMove(box.GetTransform(), {10, 0, 0}, 0.5f);
    engine.Step(1.0 / 60);
    // Only one frame of the 0.5 s move has run, so the zero count below cannot come from the tween
    // finishing normally.
    engine.GetWorld().Destroy(&box);
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);  // the tween of a destroyed object ends without touching it
    EXPECT_EQ(TweenSystem::Of(engine).Tweens().ActiveCount(), 0u);
}

}  // namespace
}  // namespace sw
