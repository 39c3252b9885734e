// The one audio listener moving between objects (the scene's, then the local role's) and
// positional sounds heard relative to it.
#include "platform/audio/AudioListener.h"

#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "tests/platform/EngineFixture.h"

namespace sw {
namespace {

class ListenerTest : public test::EngineTest {
protected:
    ListenerTest() {
        auto made = std::make_unique<HeadlessAudioBackend>();
        backend = made.get();
        AudioSystem::Of(*engine).SetBackend(std::move(made));
    }
    GameObject& At(const std::string& name, glm::vec3 at) {
        GameObject& obj = engine->GetWorld().CreateGameObject(name);
        obj.GetTransform().SetPosition(at);
        return obj;
    }
    HeadlessAudioBackend* backend = nullptr;
};

TEST_F(ListenerTest, TheListenerMovesFromTheSceneToTheRoleAndBack) {
    GameObject& scene = At("GameScene", {128, 40, 100});
    auto& sceneEar = scene.AddComponent<AudioListener>();
    engine->Step(1.0 / 60);
    EXPECT_EQ(backend->Listener().Position, glm::vec3(128, 40, 100));

    // As the game scene does once the local role exists: its own ear off, the role's on.
    GameObject& role = At("role", {10, 2, 30});
    sceneEar.SetEnabled(false);
    auto& roleEar = role.AddComponent<AudioListener>();
    engine->Step(1.0 / 60);
    EXPECT_TRUE(roleEar.IsHeard());
    EXPECT_EQ(backend->Listener().Position, glm::vec3(10, 2, 30));
    role.GetTransform().SetPosition({12, 2, 31});
    engine->Step(1.0 / 60);
    EXPECT_EQ(backend->Listener().Position, glm::vec3(12, 2, 31));

    // Enabling the scene's again makes it the one heard, though the role's updates later.
    sceneEar.SetEnabled(true);
    engine->Step(1.0 / 60);
    EXPECT_EQ(backend->Listener().Position, glm::vec3(128, 40, 100));
    // The role's ear gone, the one enabled before it is heard again at once.
    sceneEar.SetEnabled(false);
    EXPECT_EQ(backend->Listener().Position, glm::vec3(12, 2, 31));
    engine->GetWorld().DestroyImmediate(&role);
    EXPECT_EQ(AudioSystem::Of(*engine).HeardListener(), nullptr);
}

TEST_F(ListenerTest, PositionalSoundsAreHeardRelativeToTheListener) {
    GameObject& ear = At("role", {10, 0, 10});
    ear.GetTransform().SetEulerAngles({0, 90, 0});  // facing +x
    ear.AddComponent<AudioListener>();
    auto clip = AudioClip::Silent("beep", 1.0);
    struct Case {
        glm::vec3 Source;
        glm::vec3 Relative;
        float Gain;
    } cases[] = {
        {{16, 0, 10}, {0, 0, 6}, 0.5f},    // 6 ahead
        {{10, 0, 4}, {6, 0, 0}, 0.5f},     // -z is to the right when facing +x
        {{10, 1, 11}, {-1, 1, 0}, 1.0f},   // within the reference distance
        {{10, 0, 110}, {-100, 0, 0}, 0.05f},  // past the maximum: no quieter than at 60
    };
    for (const Case& c : cases) {
        GameObject& src = At("src", c.Source);
        auto& source = src.AddComponent<AudioSource>();
        source.SetClip(clip);
        source.Play();
        engine->Step(1.0 / 60);
        VoiceId voice = 0;
        for (VoiceId v = 1; v < 100; ++v)
            if (backend->IsPlaying(v) && backend->CurrentClip(v) == clip) voice = v;
        ASSERT_NE(voice, 0u);
        auto heard = backend->HeardAt(voice);
        ASSERT_TRUE(heard);
        EXPECT_NEAR(heard->Relative.x, c.Relative.x, 1e-4f);
        EXPECT_NEAR(heard->Relative.y, c.Relative.y, 1e-4f);
        EXPECT_NEAR(heard->Relative.z, c.Relative.z, 1e-4f);
        EXPECT_NEAR(heard->Gain, c.Gain, 1e-4f);
        engine->GetWorld().DestroyImmediate(&src);
    }
}

}  // namespace
}  // namespace sw
