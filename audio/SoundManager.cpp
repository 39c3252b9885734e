// Interface sounds, positional one-shots and the background routine.
#include "audio/SoundManager.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

#include <algorithm>
#include <cmath>

namespace sw {
namespace {

// The background track plays below the effects at full music volume.
constexpr float BgBaseVolume = 0.6f;

SoundManager* Newest(SoundManager::EngineState* state) {
    if (!state) return nullptr;
    std::erase_if(state->Live, [](const Handle<SoundManager>& manager) { return !manager; });
    return state->Live.empty() ? nullptr : state->Live.back().Get();
}

}  // namespace

SoundManager* SoundManager::Instance() { return Newest(Engine::CurrentServices().Find<EngineState>()); }

SoundManager* SoundManager::Instance(Engine& engine) { return Newest(engine.Services().Find<EngineState>()); }

void SoundManager::SetVolumes(float music, float effects) {
    EngineState& state = Engine::CurrentServices().Get<EngineState>();
    state.Music = std::clamp(std::isfinite(music) ? music : 1.0f, 0.0f, 1.0f);
    state.Effects = std::clamp(std::isfinite(effects) ? effects : 1.0f, 0.0f, 1.0f);
    for (const Handle<SoundManager>& manager : state.Live)
        if (SoundManager* live = manager.Get()) live->ApplyVolumes();
}

float SoundManager::MusicVolume() { return Engine::CurrentServices().Get<EngineState>().Music; }
float SoundManager::EffectsVolume() { return Engine::CurrentServices().Get<EngineState>().Effects; }

void SoundManager::ApplyVolumes() {
    const EngineState& state = GetEngine().Services().Get<EngineState>();
    if (AudioSource* bg = bgAudioSource.Get()) bg->Volume = BgBaseVolume * state.Music;
    if (AudioSource* ui = uiAs.Get()) ui->Volume = state.Effects;
}

SoundManager& SoundManager::Create(World& world) {
    GameObject& object = world.CreateGameObject("SoundManager");
    auto& bg = object.AddComponent<AudioSource>();
    bg.Positional = false;
    bg.Loop = false;
    bg.Volume = BgBaseVolume * world.GetEngine().Services().Get<EngineState>().Music;
    return object.AddComponent<SoundManager>();
}

void SoundManager::Configure(const nlohmann::json& settings) {
    if (auto it = settings.find("oneShotPrefab"); it != settings.end() && it->is_string())
        As3dOneShotPrefab = it->get<std::string>();
}

void SoundManager::Awake() {
    GetEngine().Services().Get<EngineState>().Live.push_back(this);
    soundData = SoundData(AudioSystem::Of(GetEngine()));
    bgAudioSource = GetComponent<AudioSource>();
    if (!bgAudioSource) {
        auto& bg = AddComponent<AudioSource>();
        bg.Positional = false;
        bgAudioSource = &bg;
    }
    auto& ui = AddComponent<AudioSource>();
    ui.Positional = false;
    uiAs = &ui;
    ApplyVolumes();
}

void SoundManager::OnDestroy() {
    if (auto* state = GetEngine().Services().Find<EngineState>())
        std::erase_if(state->Live, [this](const Handle<SoundManager>& live) { return live.Get() == this; });
}

void SoundManager::UIPlay(ESound type) {
    AudioClipPtr clip = soundData.GetAudioClip(type);
    AudioSource* source = uiAs.Get();
    if (!source) return;
    source->SetClip(clip);
    if (!clip) {
        Log::Info("sound " + SoundName(type) + " is null");
        return;
    }
    source->Label = SoundName(type);
    source->Play();
}

void SoundManager::Play(ESound type, glm::vec3 position) {
    AudioClipPtr clip = soundData.GetAudioClip(type);
    if (clip) PlayOneShot(clip, position, SoundName(type));
}

void SoundManager::Play(std::string_view sound, glm::vec3 position) {
    AudioClipPtr clip = AudioSystem::Of(GetEngine()).LoadClip("Sounds/" + std::string(sound));
    if (clip) PlayOneShot(clip, position, {});
}

void SoundManager::PlayOneShot(const AudioClipPtr& clip, glm::vec3 position, std::string_view label) {
    GameObject* shot = Instantiate(As3dOneShotPrefab, position, glm::quat(1, 0, 0, 0));
    if (!shot) return;
    auto* source = shot->GetComponent<AudioSource>();
    if (!source) source = &shot->AddComponent<AudioSource>();
    source->SetClip(clip);
    source->Volume = GetEngine().Services().Get<EngineState>().Effects;
    source->Label = std::string(label);
    source->Play();
    Destroy(shot, clip->Length());
}

void SoundManager::PlayBg(std::string_view bgm) {
    AudioSource* bg = bgAudioSource.Get();
    if (!bg) return;
    bg->SetClip(AudioSystem::Of(GetEngine()).LoadClip("Sounds/" + std::string(bgm)));
    if (!bg->Clip()) return;
    bPlayBgSound = true;
    StartCoroutine(PlayBgRoutine(), "PlayBg");
}

// Waits 5..12 s, then at every check starts the track if it is not playing (and draws the
// next wait, 5..15 s); a check that finds it still playing keeps the wait it had.
Routine SoundManager::PlayBgRoutine() {
    float wait = Random::Range(5.0f, 12.0f);
    while (bPlayBgSound) {
        co_await Seconds{wait};
        AudioSource* bg = bgAudioSource.Get();
        if (!bg) co_return;
        if (!bg->IsPlaying() && bPlayBgSound) {
            bg->Play();
            wait = Random::Range(5.0f, 15.0f);
        }
    }
}

void SoundManager::StopBg() {
    bPlayBgSound = false;
    if (AudioSource* bg = bgAudioSource.Get()) bg->Stop();
}

}  // namespace sw
