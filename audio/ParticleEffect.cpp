/*
 * Settings pass through two stages before a sound can play: Configure stores paths and delays, and
 * Awake resolves them to audio sources. Configure therefore has to run before Awake for its sound
 * list to count. Play then works from the resolved handles and checks them again at the moment of
 * use.
 */
#include "audio/ParticleEffect.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/world/ParticleSystem.h"

namespace sw {

void ParticleEffect::Configure(const nlohmann::json& settings) {
    _dontDestroy = settings.value("_dontDestroy", _dontDestroy);
    soundSettings.clear();
    if (auto it = settings.find("soundList"); it != settings.end() && it->is_array())
        for (const auto& entry : *it) {
            if (!entry.is_object()) continue;
            SoundSetting s;
            if (auto src = entry.find("source"); src != entry.end() && src->is_string()) s.Source = src->get<std::string>();
            if (auto delay = entry.find("delay"); delay != entry.end() && delay->is_number()) s.Delay = delay->get<float>();
            soundSettings.push_back(std::move(s));
        }
}

// An entry that cannot be resolved is logged and dropped. If that leaves soundList empty, Play
// falls back to the effect's own audio source, as it does when no list was configured.
void ParticleEffect::Awake() {
    for (const SoundSetting& s : soundSettings) {
        GameObject* holder = s.Source.empty() ? &GetGameObject() : GetGameObject().Find(s.Source);
        AudioSource* source = holder ? holder->GetComponent<AudioSource>() : nullptr;
        if (!source) {
            Log::Error("effect '" + GetGameObject().GetName() + "': no audio source at '" + s.Source + "'");
            continue;
        }
        soundList.push_back({Handle<AudioSource>(source), s.Delay});
    }
}

void ParticleEffect::Play() {
    // Looked up on the first Play, the object itself before its children, unless the handle was
    // already set.
    if (!particle) {
        ParticleSystem* found = GetComponent<ParticleSystem>();
        if (!found) found = GetComponentInChildren<ParticleSystem>();
        particle = Handle<ParticleSystem>(found);
    }
    ParticleSystem* system = particle.Get();
    if (system) system->Play();
    if (soundList.empty()) {
        if (AudioSource* own = GetComponent<AudioSource>()) own->Play();
    } else {
        // Each entry is scheduled now; the delays are not cumulative.
        for (std::size_t i = 0; i < soundList.size(); ++i) {
            // The callback copies the handle, so it does not depend on the list and does nothing
            // if the source is gone when the delay ends. The index gives each entry its own name:
            // Sound0, Sound1.
            Handle<AudioSource> source = soundList[i].ASource;
            Invoke("Sound" + std::to_string(i), [source] {
                if (AudioSource* s = source.Get()) s->Play();
            }, soundList[i].DelayTime);
        }
    }
    // An effect without a particle system has no duration to end on: it stays, as a looping one.
    if (!system || system->Loop || _dontDestroy) return;
    Destroy(&GetGameObject(), system->Duration);
}

}  // namespace sw
