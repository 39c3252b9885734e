// Clip decoding and the headless backend's play state over virtual time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/audio/AudioClip.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/audio/SoundLog.h"
#include "platform/core/Resources.h"

namespace sw {
namespace {

// A file that cannot be opened gives an empty vector instead of an error, so callers have to check
// for that before they decode.
std::vector<std::uint8_t> ReadAsset(const std::string& relative) {
    std::ifstream in(Resources::DefaultRoot() / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AudioClip, DecodesGeneratedClipsAndRefusesGarbage) {
    auto bytes = ReadAsset("Sounds/cut_tree.wav");
    ASSERT_FALSE(bytes.empty());
    auto clip = AudioClip::Decode("cut_tree", bytes);
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->Name(), "cut_tree");
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_GT(clip->Length(), 0.3);
    EXPECT_LT(clip->Length(), 2.0);

    // Two hundred equal bytes cannot hold a valid header, so the decoder has to refuse by content
    // and not by size.
    std::vector<std::uint8_t> junk(200, 0x5a);
    EXPECT_FALSE(AudioClip::Decode("junk", junk).has_value());
    EXPECT_FALSE(AudioClip::Decode("empty", {}).has_value());
    // A plain WAV header takes 44 bytes, which leaves about 16 bytes of sound. Refusing the clip
    // and decoding it to under 10 ms are both accepted.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 60);  // header, almost no data
    auto truncated = AudioClip::Decode("cut", cut);
    if (truncated) {
        EXPECT_LT(truncated->Length(), 0.01);
    }
}

TEST(HeadlessAudio, PlaysForTheClipLengthOverPitch) {
    HeadlessAudioBackend audio;
    VoiceId v = audio.CreateVoice();
    auto clip = AudioClip::Silent("one", 1.0, 1000);
    audio.Play(v, clip, VoiceParams{.Pitch = 2.0f});
    // At pitch 2 a quarter second of clock time plays half a second of the clip; the second
    // quarter brings the position to the full 1 s and ends it.
    audio.Update(0.25);
    EXPECT_TRUE(audio.IsPlaying(v));
    EXPECT_DOUBLE_EQ(*audio.PlayPosition(v), 0.5);
    audio.Update(0.25);
    EXPECT_FALSE(audio.IsPlaying(v));  // 1 s at double speed

    audio.Play(v, clip, VoiceParams{});
    audio.Update(0.75);
    audio.Play(v, clip, VoiceParams{});  // a new play restarts from the beginning
    EXPECT_DOUBLE_EQ(*audio.PlayPosition(v), 0.0);
    audio.Stop(v);
    EXPECT_FALSE(audio.IsPlaying(v));
}

// A frame only moves the backend's clock; a voice's place is worked out from it when asked, so
// a pitch change in mid-play must keep the place reached and play the rest at the new pitch.
TEST(HeadlessAudio, APitchChangeInMidPlayKeepsThePlaceReached) {
    HeadlessAudioBackend audio;
    const VoiceId v = audio.CreateVoice();
    const VoiceId idle = audio.CreateVoice();
    auto clip = AudioClip::Silent("one", 1.0, 1000);
    audio.Play(v, clip, VoiceParams{});
    audio.Update(0.25);
    audio.SetParams(v, VoiceParams{.Pitch = 2.0f});
    EXPECT_DOUBLE_EQ(*audio.PlayPosition(v), 0.25);
    audio.Update(0.25);
    EXPECT_DOUBLE_EQ(*audio.PlayPosition(v), 0.75);
    audio.Update(0.125);
    EXPECT_FALSE(audio.IsPlaying(v));  // 0.75 + 2 x 0.125 reaches the end
    // A voice started later counts from its own start, not from the clock's.
    audio.Play(idle, clip, VoiceParams{});
    EXPECT_DOUBLE_EQ(*audio.PlayPosition(idle), 0.0);
    for (int i = 0; i < 60; ++i) audio.Update(1.0 / 60.0);
    EXPECT_FALSE(audio.IsPlaying(idle));  // sixty frames of 1/60 s end a 1 s clip
    // A paused pitch never ends.
    audio.Play(v, clip, VoiceParams{.Pitch = 0.0f});
    audio.Update(10.0);
    EXPECT_DOUBLE_EQ(*audio.PlayPosition(v), 0.0);
}

TEST(HeadlessAudio, LoopsAndEmptyClips) {
    HeadlessAudioBackend audio;
    VoiceId v = audio.CreateVoice();
    audio.Play(v, AudioClip::Silent("loop", 0.5, 1000), VoiceParams{.Loop = true});
    // 1.2 s over a 0.5 s loop is two full rounds and 0.2 s into the third.
    audio.Update(1.2);
    EXPECT_TRUE(audio.IsPlaying(v));
    EXPECT_NEAR(*audio.PlayPosition(v), 0.2, 1e-9);

    // Playing no clip must also end the loop still running on this voice.
    audio.Play(v, nullptr, VoiceParams{});
    EXPECT_FALSE(audio.IsPlaying(v));
    audio.Play(v, AudioClip::Silent("empty", 0.0), VoiceParams{});
    EXPECT_FALSE(audio.IsPlaying(v));
    audio.DestroyVoice(v);
    audio.Play(v, AudioClip::Silent("x", 1.0), VoiceParams{});  // unknown voice: ignored
    EXPECT_FALSE(audio.IsPlaying(v));
}

TEST(SoundLog, KeepsAbsoluteIndicesWhenTrimmed) {
    SoundLog log;
    // Three times the kept amount forces trimming. Each name is its own index, so a record read
    // back shows whether the indices still count from the very first sound.
    for (std::size_t i = 0; i < 3 * SoundLog::kKeep; ++i) log.Add(SoundRecord{std::to_string(i), "", {}, 0});
    EXPECT_EQ(log.Count(), 3 * SoundLog::kKeep);
    // Asks for the last two by absolute index, which would be out of range if indices counted from
    // the oldest kept record.
    auto tail = log.Since(3 * SoundLog::kKeep - 2);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0].Name, std::to_string(3 * SoundLog::kKeep - 2));
    EXPECT_TRUE(log.Since(log.Count()).empty());
    EXPECT_FALSE(log.Since(0).empty());  // trimmed past: reads from the oldest kept
}

}  // namespace
}  // namespace sw
