// The audio backend of tests, bots and CI: no device, exact play state over virtual time.
// A voice plays for Length / Pitch seconds of the frames' durations and then stops by
// itself (unless it loops). The frames only advance one clock: a voice's place is worked out
// from the clock when it is asked for, so a frame costs the same with no voice or hundreds
// (500 bots in one process each kept hundreds of footstep voices that nobody hears).
#pragma once

#include <optional>
#include <unordered_map>

#include "platform/audio/IAudioBackend.h"

namespace sw {

class HeadlessAudioBackend final : public IAudioBackend {
public:
    VoiceId CreateVoice() override;
    void DestroyVoice(VoiceId voice) override;
    void Play(VoiceId voice, const AudioClipPtr& clip, const VoiceParams& params) override;
    void Stop(VoiceId voice) override;
    void SetParams(VoiceId voice, const VoiceParams& params) override;
    bool IsPlaying(VoiceId voice) const override;
    void SetListener(const ListenerState& listener) override;
    void Update(double dt) override;

    // For tests: seconds of the clip played so far (already scaled by pitch), and what plays.
    std::optional<double> PlayPosition(VoiceId voice) const;
    AudioClipPtr CurrentClip(VoiceId voice) const;
    const ListenerState& Listener() const { return listener; }

    // How the listener hears a voice now: its place in the listener's frame (x right, y up,
    // z ahead; the listener's place for a non-positional voice) and the gain of the distance
    // model times the voice's volume. None for an unknown voice.
    struct Heard {
        glm::vec3 Relative{0};
        float Gain = 0;
    };
    std::optional<Heard> HeardAt(VoiceId voice) const;
    std::size_t VoiceCount() const { return voices.size(); }

private:
    struct Voice {
        AudioClipPtr Clip;
        VoiceParams Params;
        double Position = 0;  // seconds into the clip at clock Since
        double Since = 0;
        bool Playing = false;
    };
    // The voice's place now, or none once it has played out (a loop never does).
    std::optional<double> PositionNow(const Voice& voice) const;
    // Moves the voice's record up to the clock (before its pitch changes).
    void Settle(Voice& voice) const;
    std::unordered_map<VoiceId, Voice> voices;
    VoiceId nextId = 1;
    double clock = 0;  // sum of the frames' durations
    ListenerState listener;
};

}  // namespace sw
