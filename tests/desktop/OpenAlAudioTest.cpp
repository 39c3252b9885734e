// The OpenAL backend on OpenAL Soft's null device (ALSOFT_DRIVERS=null: a real device and
// mixer that outputs nothing), the silent fallback, and a device lost while playing.
#include <gtest/gtest.h>

#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/core/Log.h"
#include "platform/desktop/OpenAlAudioBackend.h"

namespace sw {
namespace {

// Long enough that the null device's real-time mixer never finishes it during a test.
AudioClipPtr LongClip(const std::string& name) {
    return AudioClip::Silent(name, 30.0);
}

// Uses EXPECT because ASSERT's bare return does not compile in a function that returns a value. A
// failed open therefore comes back as null, and each caller must assert the pointer before using
// it.
std::unique_ptr<OpenAlAudioBackend> OpenNull() {
    std::string error;
    auto backend = OpenAlAudioBackend::Open("", error);
    EXPECT_TRUE(backend) << error;
    return backend;
}

TEST(OpenAlAudioBackend, SourcesTakePitchVolumeAndPositionOfTheirVoice) {
    auto backend = OpenNull();
    ASSERT_TRUE(backend);
    const VoiceId voice = backend->CreateVoice();
    const AudioClipPtr walk = LongClip("role_walk");

    // The values are pitch, volume, looping, positional and position, as the checks below read
    // them back.
    backend->Play(voice, walk, {0.73f, 0.5f, true, true, {1, 2, 3}});
    auto state = backend->Inspect(voice);
    ASSERT_TRUE(state);
    EXPECT_FLOAT_EQ(state->Pitch, 0.73f);
    EXPECT_FLOAT_EQ(state->Gain, 0.5f);
    EXPECT_TRUE(state->Looping);
    EXPECT_FALSE(state->Relative);
    EXPECT_EQ(state->Position, glm::vec3(1, 2, -3)) << "world z forward is OpenAL's -z";
    EXPECT_TRUE(state->Playing);
    EXPECT_TRUE(backend->IsPlaying(voice));

    // Turned into an interface sound while playing: it sits on the listener.
    backend->SetParams(voice, {1.0f, 2.0f, false, false, {9, 9, 9}});
    // Inspect hands out a snapshot, so the state has to be fetched again after the parameters
    // change.
    state = backend->Inspect(voice);
    EXPECT_TRUE(state->Relative);
    // The position {9, 9, 9} is ignored for a non-positional sound: the source is
    // listener-relative at the origin.
    EXPECT_EQ(state->Position, glm::vec3(0));
    EXPECT_FLOAT_EQ(state->Gain, 1.0f) << "volume is clamped to 1";
    EXPECT_TRUE(state->Playing);

    backend->Stop(voice);
    backend->Update(1.0 / 60);
    EXPECT_FALSE(backend->IsPlaying(voice));
    backend->Play(voice, nullptr, {});
    EXPECT_FALSE(backend->IsPlaying(voice)) << "no clip plays nothing";
    backend->SetListener({{5, 0, 5}, {0, 0, 1}, {0, 1, 0}});
    backend->DestroyVoice(voice);
    EXPECT_FALSE(backend->IsPlaying(voice));
    // A destroyed voice has no state to inspect, while IsPlaying still answers with false.
    EXPECT_FALSE(backend->Inspect(voice));
}

TEST(OpenAlAudioBackend, HearsPositionalSoundsWhereTheHeadlessBackendDoes) {
    // A listener at (10, 0, 10) facing +x; sources ahead, to the right, above and behind. Both
    // backends must put each source at the same place relative to the listener.
    auto backend = OpenNull();
    ASSERT_TRUE(backend);
    HeadlessAudioBackend headless;
    const ListenerState listener{{10, 0, 10}, {1, 0, 0}, {0, 1, 0}};
    backend->SetListener(listener);
    headless.SetListener(listener);
    // Read back from OpenAL's side, so the comparison covers the conversion of the listener as
    // well as that of the sources.
    auto al = backend->InspectListener();
    ASSERT_TRUE(al);
    const AudioClipPtr clip = LongClip("probe");
    // Relative to the listener these are 6 ahead, 6 to the right, 3 above, and 6 behind with 3 to
    // the left. The last one mixes two axes, so a swapped or mirrored axis shows up.
    for (glm::vec3 at : {glm::vec3(16, 0, 10), glm::vec3(10, 0, 4), glm::vec3(10, 3, 10), glm::vec3(4, 0, 13)}) {
        const VoiceId a = backend->CreateVoice();
        const VoiceId h = headless.CreateVoice();
        backend->Play(a, clip, {1.0f, 1.0f, true, true, at});
        headless.Play(h, clip, {1.0f, 1.0f, true, true, at});
        auto source = backend->Inspect(a);
        ASSERT_TRUE(source);
        // OpenAL's space is right-handed: right = forward x up.
        const glm::vec3 forward = glm::normalize(al->Forward), up = glm::normalize(al->Up);
        // Negating z turns the world's left-handed space into a right-handed one, which is why
        // this order of the cross product gives right. For the source at (10, 0, 4), OpenAL holds
        // (10, 0, -4) and the listener (10, 0, -10), so d is (0, 0, 6). Forward (1, 0, 0) x up (0,
        // 1, 0) is (0, 0, 1), and the source lies 6 to the right.
        const glm::vec3 right = glm::cross(forward, up);
        const glm::vec3 d = source->Position - al->Position;
        const glm::vec3 relative{glm::dot(d, right), glm::dot(d, up), glm::dot(d, forward)};
        auto heard = headless.HeardAt(h);
        ASSERT_TRUE(heard);
        EXPECT_NEAR(relative.x, heard->Relative.x, 1e-4f) << at.x << "," << at.y << "," << at.z;
        EXPECT_NEAR(relative.y, heard->Relative.y, 1e-4f);
        EXPECT_NEAR(relative.z, heard->Relative.z, 1e-4f);
        // Mirroring an axis keeps lengths, so the distance in OpenAL's space can be compared with
        // the headless gain directly.
        EXPECT_NEAR(PositionalGain(glm::length(d)), heard->Gain, 1e-5f);
        backend->DestroyVoice(a);
    }
}

TEST(OpenAlAudioBackend, FreesTheBufferOfAClipNoOneHolds) {
    auto backend = OpenNull();
    ASSERT_TRUE(backend);
    const VoiceId voice = backend->CreateVoice();
    // Not const, unlike the second clip, because the test drops its own reference further down.
    AudioClipPtr first = LongClip("cut_tree");
    const AudioClipPtr second = LongClip("dig_loess");
    backend->Play(voice, first, {});
    backend->Play(voice, first, {});  // a replay reuses the clip's buffer
    EXPECT_EQ(backend->BufferCount(), 1u);
    backend->Play(voice, second, {});  // the new clip cuts the first
    // Both clips are still held here, so the buffer of the one cut off stays for a possible
    // replay.
    EXPECT_EQ(backend->BufferCount(), 2u);
    // The voice has already moved on to the second clip. That matters because OpenAL refuses to
    // delete a buffer that is still attached to a source.
    first.reset();
    // The count is read only after an update, the step by which the unheld clip's buffer must be
    // gone.
    backend->Update(1.0 / 60);
    EXPECT_EQ(backend->BufferCount(), 1u);
    EXPECT_TRUE(backend->IsPlaying(voice));
}

TEST(OpenAlAudioBackend, WithoutADeviceTheGameRunsSilentlyAfterOneLogLine) {
    // Has to exist before the backend is created, since the log line is written during that call.
    LogCapture capture;
    auto backend = OpenAlAudioBackend::CreateOrSilent("no such device");
    ASSERT_NE(dynamic_cast<HeadlessAudioBackend*>(backend.get()), nullptr);
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_TRUE(capture.Contains("no audio device"));
    const VoiceId voice = backend->CreateVoice();
    backend->Play(voice, AudioClip::Silent("btn_click", 0.1), {});
    EXPECT_TRUE(backend->IsPlaying(voice));
    // One step of 0.2 s outlasts the 0.1 s clip. The silent backend ends sounds by the time passed
    // to Update, with no real waiting.
    backend->Update(0.2);
    EXPECT_FALSE(backend->IsPlaying(voice));
}

TEST(OpenAlAudioBackend, ALostDeviceLeavesVoicesPlayingOverTheFrameClock) {
    auto backend = OpenNull();
    ASSERT_TRUE(backend);
    const VoiceId oneShot = backend->CreateVoice();
    const VoiceId loop = backend->CreateVoice();
    backend->Play(oneShot, AudioClip::Silent("get_prop", 1.0), {});
    backend->Play(loop, AudioClip::Silent("role_walk", 0.5), {1.0f, 1.0f, true});
    // Time played before the loss has to count. The two later steps add up to only 0.8 s, so the 1
    // s clip ends in this test only if these 0.25 s are included.
    backend->Update(0.25);

    LogCapture capture;
    backend->OnDeviceLost();
    // A repeated notice must change nothing: the log line is still expected exactly once.
    backend->OnDeviceLost();
    EXPECT_TRUE(backend->DeviceLost());
    EXPECT_EQ(capture.CountContaining("lost: the game goes on without sound"), 1u);
    EXPECT_EQ(backend->BufferCount(), 0u);

    EXPECT_TRUE(backend->IsPlaying(oneShot));
    backend->Update(0.5);
    EXPECT_TRUE(backend->IsPlaying(oneShot));
    backend->Update(0.3);
    EXPECT_FALSE(backend->IsPlaying(oneShot)) << "1 s clip: over after 1.05 s";
    // 1.05 s is more than two rounds of the 0.5 s clip, so a looping voice does not end with its
    // clip's length.
    EXPECT_TRUE(backend->IsPlaying(loop));

    // Everything still answers after the loss.
    const VoiceId late = backend->CreateVoice();
    backend->Play(late, AudioClip::Silent("click_tag", 0.2), {2.0f});
    backend->SetParams(late, {2.0f, 1.0f, false, true, {1, 0, 1}});
    backend->SetListener({});
    EXPECT_TRUE(backend->IsPlaying(late));
    // The 0.2 s clip at pitch 2 lasts 0.1 s, just under this step.
    backend->Update(0.11);
    EXPECT_FALSE(backend->IsPlaying(late)) << "pitch 2 halves the clip's time";
    // After the loss there is no OpenAL source to describe, so Inspect is empty even though the
    // voice was never destroyed.
    EXPECT_FALSE(backend->Inspect(late));
    backend->Stop(loop);
    EXPECT_FALSE(backend->IsPlaying(loop));
    backend->DestroyVoice(loop);
}

}  // namespace
}  // namespace sw
