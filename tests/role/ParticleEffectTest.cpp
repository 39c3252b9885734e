// Effects with delayed sounds: the particle system starts at Play, each sound after its own
// delay (not cumulative), and the object goes after the particle duration unless it loops or
// is marked to stay.
#include "audio/ParticleEffect.h"
#include "audio/SoundTypes.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/world/ParticleSystem.h"
#include "platform/world/WorldFacilities.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace sw::test {
namespace {

// Builds a small effect from a JSON template, plays it, and compares the sound log and the
// object's lifetime with the delays and the duration. There is no game scene here, just an engine
// stepped by 0.01 s a frame, so step counts turn directly into hundredths of a second. Make leaves
// a handle to the newest object in the fixture, and the tests use it to ask whether the object
// still exists after the effect has run.
class ParticleEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The template names its components by type string, so the types are registered before
        // Make instantiates one.
        RegisterWorld(engine);
        RegisterSoundTypes(engine);
    }
    // An effect with a particle system of `duration`, sounds on two parts and its own source.
    GameObject& Make(float duration, bool loop, bool dontDestroy, const nlohmann::json& soundList) {
        // The JSON library turns a braced list into an object when each element is a pair that
        // starts with a string, and into an array otherwise. One pair of braces more or less
        // therefore changes the shape of the document.
        nlohmann::json doc = {
            {"name", "effect"},
            {"components",
             {{{"type", "ParticleEffect"}, {"_dontDestroy", dontDestroy}, {"soundList", soundList}},
              {{"type", "ParticleSystem"}, {"duration", duration}, {"loop", loop}, {"rate", 10}},
              {{"type", "AudioSource"}, {"clip", "Sounds/btn_click"}}}},
            {"children",
             {{{"name", "A"}, {"components", {{{"type", "AudioSource"}, {"clip", "Sounds/get_prop"}}}}},
              {{"name", "B"}, {"components", {{{"type", "AudioSource"}, {"clip", "Sounds/drink_water"}}}}}}}};
        auto tmpl = Template::Parse(doc, "Effect/test");
        EXPECT_TRUE(tmpl.has_value());
        GameObject* object = engine.GetWorld().Instantiate(*tmpl);
        EXPECT_NE(object, nullptr);
        // A reference would dangle once the effect removes its object; the handle gives null
        // instead.
        handle = object->GetHandle();
        return *object;
    }
    // Start times of the clips heard since Play, relative to it.
    std::map<std::string, double> Heard(std::size_t since, double playedAt) {
        std::map<std::string, double> out;
        // emplace keeps the first start of a clip and drops later ones, so the size of the map is
        // the number of different clips, not of starts.
        for (const auto& r : AudioSystem::Of(engine).Sounds().Since(since)) out.emplace(r.Name, r.Time - playedAt);
        return out;
    }

    Engine engine;
    // The runner is built from the engine, so it has to be declared after it: members are
    // initialised in the order of declaration.
    HeadlessRunner runner{engine, 0.01};
    Handle<GameObject> handle;
};

TEST_F(ParticleEffectTest, SoundsStartAfterTheirOwnDelays) {
    GameObject& object = Make(1.5f, false, false,
                              {{{"source", "A"}, {"delay", 0.2}}, {{"source", "B"}, {"delay", 0.5}}});
    runner.Step(1);
    std::size_t since = AudioSystem::Of(engine).Sounds().Count();
    double playedAt = engine.GetTime().TimeSinceStart();
    object.GetComponent<ParticleEffect>()->Play();
    EXPECT_TRUE(object.GetComponent<ParticleSystem>()->IsPlaying());
    // 19 steps end at 0.19 s, just before the first delay of 0.2. The 41 steps below reach 0.60 s,
    // past B's 0.5 but short of 0.7, where B would start if the delays were added up.
    runner.Step(19);
    EXPECT_TRUE(Heard(since, playedAt).empty()) << "a sound started early";
    runner.Step(41);
    auto heard = Heard(since, playedAt);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NEAR(heard["get_prop"], 0.2, 0.011);
    EXPECT_NEAR(heard["drink_water"], 0.5, 0.011);
    EXPECT_FALSE(heard.contains("btn_click")) << "the own source plays only without a list";
}

TEST_F(ParticleEffectTest, AnEmptyListStartsTheOwnSourceAtOnce) {
    GameObject& object = Make(1.0f, false, false, nlohmann::json::array());
    std::size_t since = AudioSystem::Of(engine).Sounds().Count();
    object.GetComponent<ParticleEffect>()->Play();
    // No frame passes between Play and this reading, so the clock still shows the moment of Play
    // and the difference can be compared with 0 almost exactly.
    auto heard = Heard(since, engine.GetTime().TimeSinceStart());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard["btn_click"], 0.0, 1e-9);
}

TEST_F(ParticleEffectTest, TheObjectGoesAfterTheDurationUnlessItLoopsOrStays) {
    struct Case {
        const char* name;
        bool loop, dontDestroy, removed;
    };
    for (const Case& c : {Case{"one-shot", false, false, true}, Case{"marked to stay", false, true, false},
                          Case{"looping", true, false, false}}) {
        SCOPED_TRACE(c.name);
        GameObject& object = Make(1.5f, c.loop, c.dontDestroy, nlohmann::json::array());
        object.GetComponent<ParticleEffect>()->Play();
        // 148 steps are 1.48 s, just short of the 1.5 s duration, and the next 4 reach 1.52 s. The
        // 500 after that catch an object that goes late although it should stay.
        runner.Step(148);
        EXPECT_NE(handle.Get(), nullptr) << "gone before its duration";
        runner.Step(4);
        EXPECT_EQ(handle.Get() == nullptr, c.removed);
        runner.Step(500);
        EXPECT_EQ(handle.Get() == nullptr, c.removed);
        // The cases share one engine. An effect that stayed is removed here, and the step after it
        // lets the removal happen before the next Make.
        if (GameObject* left = handle.Get()) engine.GetWorld().Destroy(left);
        runner.Step(1);
    }
}

}  // namespace
}  // namespace sw::test
