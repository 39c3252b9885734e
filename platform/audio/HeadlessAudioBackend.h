// The audio backend of tests, bots and CI: no device, exact play state over virtual time.
// A voice plays for Length / Pitch seconds of the frames' durations and then stops by
// itself (unless it loops).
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
        double Position = 0;  // seconds into the clip
        bool Playing = false;
    };
    std::unordered_map<VoiceId, Voice> voices;
    VoiceId nextId = 1;
    ListenerState listener;
};

}  // namespace sw
