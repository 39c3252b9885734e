// Audio sources: voices on the engine's backend, and the sound log entry of every start.
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

namespace sw {

void AudioSource::Configure(const nlohmann::json& settings) {
    // A value of the wrong type is reported and leaves the field as it was.
    auto read = [&](const char* key, auto& field) {
        auto it = settings.find(key);
        if (it == settings.end() || it->is_null()) return;
        using T = std::decay_t<decltype(field)>;
        bool fits = std::is_same_v<T, std::string> ? it->is_string()
                    : std::is_same_v<T, bool>      ? it->is_boolean()
                                                   : it->is_number();
        if (!fits) {
            Log::Error(std::string("AudioSource template: setting '") + key + "' has the wrong type");
            return;
        }
        field = it->get<T>();
    };
    read("clip", clipPath);
    read("pitch", Pitch);
    read("volume", Volume);
    read("loop", Loop);
    read("positional", Positional);
    read("playOnAwake", PlayOnAwake);
    read("label", Label);
}

IAudioBackend* AudioSource::Voice(bool create) {
    // Only a request that plays may make the audio system; stopping, asking and tearing down
    // use the one the voice was made on, and find nothing once it is gone.
    AudioSystem* audio = system.Get();
    if (!audio) {
        if (!create) return nullptr;
        audio = &AudioSystem::Of(GetEngine());
        system = audio;
        voice = 0;
    }
    if (generation != audio->BackendGeneration()) {
        voice = 0;  // the voice belonged to a replaced backend
        generation = audio->BackendGeneration();
    }
    if (voice == 0) {
        if (!create) return nullptr;
        voice = audio->Backend().CreateVoice();
    }
    return &audio->Backend();
}

VoiceParams AudioSource::Params() const {
    return VoiceParams{Pitch, Volume, Loop, Positional, GetTransform().Position()};
}

void AudioSource::SetClip(AudioClipPtr value) {
    if (value == clip) return;
    Stop();
    clip = std::move(value);
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) return;
    IAudioBackend* backend = Voice(true);
    backend->Play(voice, clip, Params());
    if (!clip || clip->Frames() == 0) return;
    std::optional<glm::vec3> where;
    if (Positional) where = GetTransform().Position();
    system->Sounds().Add(SoundRecord{clip->Name(), Label, where, GetTime().TimeSinceStart()});
}

void AudioSource::Stop() {
    if (IAudioBackend* backend = Voice(false)) backend->Stop(voice);
}

bool AudioSource::IsPlaying() const {
    AudioSystem* audio = system.Get();
    if (!audio || voice == 0 || generation != audio->BackendGeneration()) return false;
    return audio->Backend().IsPlaying(voice);
}

void AudioSource::Awake() {
    if (!clipPath.empty() && !clip) clip = AudioSystem::Of(GetEngine()).LoadClip(clipPath);
}

void AudioSource::Start() {
    if (PlayOnAwake) Play();
}

void AudioSource::LateUpdate() {
    if (IAudioBackend* backend = Voice(false); backend && backend->IsPlaying(voice))
        backend->SetParams(voice, Params());
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    if (IAudioBackend* backend = Voice(false)) backend->DestroyVoice(voice);
    voice = 0;
}

}  // namespace sw
