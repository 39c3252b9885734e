// The audio facility of one engine: the backend (headless by default; the desktop swaps in
// OpenAL at start), the record of every sound started, and the per-frame advance of the
// backend. It lives as a component on a hidden object kept across scenes ("[Audio]"), made
// on first use, so it ends with the engine's world and needs no install step.
//
// Voices advance at the start of each frame (Input phase) by that frame's delta: a clip
// started at frame clock T has played (now - T) seconds at every later frame.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/IAudioBackend.h"
#include "platform/audio/SoundLog.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace sw {

class AudioListener;

class AudioSystem : public Component {
public:
    // The engine's audio system, made (with the headless backend) when there is none yet.
    static AudioSystem& Of(Engine& engine);

    // Replaces the backend; sources move their voices to the new one at their next request.
    void SetBackend(std::unique_ptr<IAudioBackend> backend);
    IAudioBackend& Backend() { return *backend; }
    // Counts backend replacements, so a source can tell that its voice belongs to an old one.
    int BackendGeneration() const { return generation; }

    SoundLog& Sounds() { return sounds; }
    const SoundLog& Sounds() const { return sounds; }

    // The listener heard now: the enabled one enabled last (null when none is enabled).
    AudioListener* HeardListener() const;
    void ListenerEnabled(AudioListener& listener);
    void ListenerDisabled(AudioListener& listener);

    // Clips by resource path ("Sounds/cut_tree"): WAV files through the resource store.
    AudioClipPtr LoadClip(std::string_view path);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::unique_ptr<IAudioBackend> backend;
    int generation = 0;
    SoundLog sounds;
    SystemId system;
    std::vector<Handle<AudioListener>> listeners;  // enabled ones, in the order they were enabled
};

// Registers "AudioSource" and "AudioListener" for templates, and the clip kind (".wav").
void RegisterAudio(Engine& engine);

}  // namespace sw
