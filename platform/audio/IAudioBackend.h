// What the audio facility asks of a sound device: voices (one per audio source) that play a
// clip from its start with a pitch and volume, in 2D or at a 3D position, and one listener.
// The headless backend keeps exact play state over virtual time; the desktop backend plays
// the same requests through OpenAL. Backends see clips and numbers, never game objects.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "platform/audio/AudioClip.h"

namespace sw {

using VoiceId = std::uint32_t;

struct VoiceParams {
    float Pitch = 1.0f;   // playback speed factor; a clip lasts Length / Pitch
    float Volume = 1.0f;  // 0..1
    bool Loop = false;
    bool Positional = false;  // false: heard the same everywhere (interface sounds, music)
    glm::vec3 Position{0};    // world position when Positional
};

// Positional voices play at full volume within PositionalReferenceDistance of the listener,
// fade with 1/distance beyond it (rolloff 1) and get no quieter past PositionalMaxDistance
// (world units are metres). Both backends use this model.
inline constexpr float PositionalReferenceDistance = 3.0f;
inline constexpr float PositionalMaxDistance = 60.0f;

// The gain the distance model gives a positional voice at `distance` from the listener.
inline float PositionalGain(float distance) {
    const float d = glm::clamp(distance, PositionalReferenceDistance, PositionalMaxDistance);
    return PositionalReferenceDistance / d;
}

struct ListenerState {
    glm::vec3 Position{0};
    glm::vec3 Forward{0, 0, 1};
    glm::vec3 Up{0, 1, 0};
};

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;

    virtual VoiceId CreateVoice() = 0;
    virtual void DestroyVoice(VoiceId voice) = 0;  // stops it first

    // Starts `clip` from its beginning, cutting whatever the voice played.
    virtual void Play(VoiceId voice, const AudioClipPtr& clip, const VoiceParams& params) = 0;
    virtual void Stop(VoiceId voice) = 0;
    // Pitch, volume, loop and position of a voice, playing or not (a moving source).
    virtual void SetParams(VoiceId voice, const VoiceParams& params) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;

    virtual void SetListener(const ListenerState& listener) = 0;

    // Once per frame with the frame's duration. The headless backend advances its clock here.
    virtual void Update(double dt) = 0;
};

}  // namespace sw
