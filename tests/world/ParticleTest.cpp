// Particle systems on the frame clock: counts over time from rate, lifetime and bursts,
// looping, stopping, the particle cap, gravity and the curves over life.
#include "platform/world/ParticleSystem.h"

#include <gtest/gtest.h>

#include "platform/world/WorldFacilities.h"
#include "tests/platform/EngineFixture.h"

namespace sw {
namespace {

class ParticleTest : public test::EngineTest {
protected:
    ParticleTest() { RegisterWorld(*engine); }

    // The caller starts the returned system with Play and advances it with Simulate, so the tests
    // choose the exact time steps.
    ParticleSystem& Make(const nlohmann::json& settings) {
        GameObject& obj = engine->GetWorld().CreateGameObject("Effect");
        auto& ps = obj.AddComponent<ParticleSystem>();
        ps.Configure(settings);
        return ps;
    }
};

TEST_F(ParticleTest, CountFollowsRateLifetimeAndDuration) {
    // 8 per second for 1 s, each living 0.5 s, stepped at 0.125 s (one particle per step).
    ParticleSystem& ps = Make({{"rate", 8}, {"duration", 1.0}, {"lifetime", 0.5}, {"seed", 1}});
    ps.Play();
    // A particle counts in the step it is born and the next three, and is gone at the fourth
    // after. From step 5 one dies as one is born, holding the count at 4. The last is born at step
    // 8, when the duration ends, so the count reaches 0 at step 12. Steps of 0.125 are exact in
    // binary, so no rounding shifts a birth.
    const std::size_t expected[] = {1, 2, 3, 4, 4, 4, 4, 4, 3, 2, 1, 0, 0};
    for (std::size_t step = 0; step < std::size(expected); ++step) {
        ps.Simulate(0.125f);
        EXPECT_EQ(ps.ParticleCount(), expected[step]) << "after step " << step + 1;
        EXPECT_EQ(ps.IsEmitting(), step + 1 < 8) << "after step " << step + 1;
    }
    EXPECT_FALSE(ps.IsPlaying());
}

TEST_F(ParticleTest, BurstsFireAtTheirTimesOncePerCycle) {
    // The lifetime of 10 s outlasts the 2 s simulated, so nothing dies and the count is the sum of
    // the bursts so far.
    ParticleSystem& ps = Make({{"rate", 0},
                               {"duration", 1.0},
                               {"loop", true},
                               {"lifetime", 10},
                               {"bursts", {{{"time", 0}, {"count", 5}}, {{"time", 0.5}, {"count", 3}}}}});
    ps.Play();
    EXPECT_EQ(ps.ParticleCount(), 5u);  // a burst at 0 shows in the frame it plays
    // The times reached are 0.25, 0.5, 0.75, 1, 1.5 and 2 s. Landing on 1 s already starts the
    // next cycle, so its burst of 5 takes the count from 8 to 13, and landing on 2 s does the
    // same.
    struct Step {
        float Dt;
        std::size_t Count;
    } steps[] = {{0.25f, 5}, {0.25f, 8}, {0.25f, 8}, {0.25f, 13}, {0.5f, 16}, {0.5f, 21}};
    for (const Step& s : steps) {
        ps.Simulate(s.Dt);
        EXPECT_EQ(ps.ParticleCount(), s.Count) << "at " << ps.Time();
    }
}

TEST_F(ParticleTest, StopEndsEmissionAndClearRemovesTheParticles) {
    ParticleSystem& ps = Make({{"rate", 100}, {"loop", true}, {"lifetime", 1}});
    ps.Play();
    ps.Simulate(0.1f);
    const std::size_t alive = ps.ParticleCount();
    // Nominally 100 x 0.1 = 10, with one less allowed for rounding in the emission.
    EXPECT_GE(alive, 9u);
    ps.Stop();
    ps.Simulate(0.1f);
    // The oldest particle is about 0.2 s into a life of 1 s, so none expire and an unchanged count
    // means none were added.
    EXPECT_EQ(ps.ParticleCount(), alive);
    EXPECT_TRUE(ps.IsPlaying());  // still showing the particles it has
    ps.Stop(true);
    EXPECT_EQ(ps.ParticleCount(), 0u);
    EXPECT_FALSE(ps.IsPlaying());
}

TEST_F(ParticleTest, MaxParticlesCapsTheCount) {
    // The burst of 80 alone passes the cap, and half a second at the rate would add 500 more. None
    // expire within 5 s, so the count must sit exactly at 50.
    ParticleSystem& ps =
        Make({{"rate", 1000}, {"maxParticles", 50}, {"lifetime", 5}, {"bursts", {{{"time", 0}, {"count", 80}}}}});
    ps.Play();
    ps.Simulate(0.5f);
    EXPECT_EQ(ps.ParticleCount(), 50u);
}

TEST_F(ParticleTest, GravityAndCurvesShapeEachParticle) {
    ParticleSystem& ps = Make({{"rate", 0},
                               {"speed", 0},
                               {"gravity", 1},
                               {"lifetime", 2},
                               {"size", 2},
                               {"sizeOverLife", {{0, 1}, {1, 0}}},
                               {"colorOverLife", {{0, 1, 0, 0, 1}, {1, 0, 0, 1, 0}}},
                               {"bursts", {{{"time", 0}, {"count", 1}}}}});
    ps.GetTransform().SetPosition({1, 10, 2});
    ps.Play();
    ASSERT_EQ(ps.ParticleCount(), 1u);
    // The step size is part of the expected result. Velocity changes before position, so ten steps
    // fall 5.3955 to y = 4.6045, where the exact formula for 1 s would give 5.095.
    for (int i = 0; i < 10; ++i) ps.Simulate(0.1f);  // 1 s of semi-implicit Euler steps
    const auto& p = ps.Particles()[0];
    // v_k = -9.81 k dt, y = 10 - 9.81 dt^2 (1 + ... + 10).
    EXPECT_NEAR(p.Position.y, 10.0f - 9.81f * 0.01f * 55.0f, 1e-3f);
    EXPECT_NEAR(p.Position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.Size, 1.0f, 1e-4f);  // half its life: factor 0.5 of size 2
    // Colour keys are the fraction of life, then r, g, b, a. Halfway from opaque red to
    // transparent blue, all three checked channels are 0.5.
    EXPECT_NEAR(p.Color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(p.Color.b, 0.5f, 1e-4f);
    EXPECT_NEAR(p.Color.a, 0.5f, 1e-4f);
}

TEST_F(ParticleTest, ParticlesStayInTheWorldWhenTheEmitterMoves) {
    ParticleSystem& ps = Make({{"rate", 0}, {"speed", 0}, {"lifetime", 5}, {"bursts", {{{"time", 0}, {"count", 1}}}}});
    ps.Play();
    // The move has to follow Play, which emits the burst at time 0 while the emitter is still at
    // the origin. Particles that followed the emitter would be at x = 50.
    ps.GetTransform().SetPosition({50, 0, 0});
    ps.Simulate(0.5f);
    EXPECT_NEAR(ps.Particles()[0].Position.x, 0.0f, 1e-5f);
}

TEST_F(ParticleTest, PlayOnAwakeRunsOnTheFrameClock) {
    WriteAsset("Effect/puff.json", R"({"name": "puff", "components": [{"type": "ParticleSystem",
        "playOnAwake": true, "duration": 0.5, "rate": 60, "lifetime": 0.25}]})");
    GameObject* obj = engine->GetWorld().Instantiate("Effect/puff");
    ASSERT_TRUE(obj);
    auto* ps = obj->GetComponent<ParticleSystem>();
    HeadlessRunner runner(*engine);  // 1/60 s frames
    runner.Step(40);                 // emission ended at 0.5 s; the last particles live to 0.75 s
    EXPECT_FALSE(ps->IsEmitting());
    // Frame 40 is at about 0.67 s, so particles born after about 0.42 s are still alive.
    EXPECT_GT(ps->ParticleCount(), 0u);
    // Seventy frames make about 1.17 s, past the last particle's end, so playing stops without a
    // call to Stop.
    runner.Step(30);
    EXPECT_FALSE(ps->IsPlaying());
}

TEST_F(ParticleTest, HostileSettingsAreBounded) {
    ParticleSystem& ps = Make({{"maxParticles", 2000000000}, {"duration", -5}, {"lifetime", -1}, {"rate", -3}});
    // Duration and lifetime must end up above zero, as a fraction of life needs a lifetime to
    // divide by. A rate of 0 is valid and emits nothing, so a negative one becomes exactly that.
    EXPECT_LE(ps.MaxParticles, 100000);
    EXPECT_GT(ps.Duration, 0.0f);
    EXPECT_GT(ps.Lifetime.x, 0.0f);
    EXPECT_EQ(ps.Rate, 0.0f);
}

}  // namespace
}  // namespace sw
