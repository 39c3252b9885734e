// A sound emitter on an object: a clip with pitch, volume and looping, heard everywhere
// (Positional false) or from the object's world position. Play() starts the clip from its
// beginning (cutting what played) and records the start in the sound log. Pitch, volume and
// position changes reach a playing voice at the end of the frame.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/IAudioBackend.h"
#include "platform/core/Component.h"

namespace sw {

class AudioSystem;

class AudioSource : public Component {
public:
    float Pitch = 1.0f;
    float Volume = 1.0f;
    bool Loop = false;
    bool Positional = true;
    bool PlayOnAwake = false;
    std::string Label;  // what the sound log calls this sound ("Click"); empty for none

    const AudioClipPtr& Clip() const { return clip; }
    // Putting another clip on a playing source stops it; the same clip changes nothing.
    void SetClip(AudioClipPtr value);

    void Play();
    void Stop();
    bool IsPlaying() const;

    // Settings: "clip" (resource path, e.g. "Sounds/walk_step"), "pitch", "volume", "loop",
    // "positional", "playOnAwake", "label".
    void Configure(const nlohmann::json& settings);

protected:
    void Awake() override;       // loads the template's clip
    void Start() override;       // PlayOnAwake
    void LateUpdate() override;  // keeps a positional voice at the object, pitch and volume current
    void OnDisable() override;   // a disabled or destroyed source falls silent
    void OnDestroy() override;

private:
    VoiceParams Params() const;
    IAudioBackend* Voice(bool create);
    AudioClipPtr clip;
    std::string clipPath;
    Handle<AudioSystem> system;
    VoiceId voice = 0;
    int generation = -1;
};

}  // namespace sw
