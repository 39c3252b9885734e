// Plays the game's sounds three ways: interface sounds on a non-positional source, one-shot
// sounds at a world position (each on a short-lived object of its own), and the background
// track with random pauses between plays. A component of an object of the scene; the object's
// own audio source plays the background track.
#pragma once

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "audio/ESound.h"
#include "audio/SoundData.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace sw {

class SoundManager : public Component {
public:
    // What an engine keeps of its sounds (in its services): every awake manager, oldest first (a
    // scene's manager wakes before the previous scene's one is destroyed, so the newest live one
    // is the one to use), and the player's volumes.
    struct EngineState {
        std::vector<Handle<SoundManager>> Live;
        float Music = 1.0f;
        float Effects = 1.0f;
    };
    // The current engine's newest live manager (Engine::CurrentServices), or null.
    static SoundManager* Instance();
    // `engine`'s newest live manager, or null.
    static SoundManager* Instance(Engine& engine);

    // Template of a one-shot object: an object with a positional audio source.
    std::string As3dOneShotPrefab = "Sounds/As3dOneShot";

    void UIPlay(ESound type);
    void Play(ESound type, glm::vec3 position);
    void Play(std::string_view sound, glm::vec3 position);
    void PlayBg(std::string_view bgm);
    void StopBg();

    // The player's music and effects volumes (0..1) of the current engine, for every manager of
    // it now and later: music scales the background track, effects the interface and world
    // sounds.
    static void SetVolumes(float music, float effects);
    static float MusicVolume();
    static float EffectsVolume();

    // For tests and the driver.
    AudioSource* UiSource() const { return uiAs.Get(); }
    AudioSource* BgSource() const { return bgAudioSource.Get(); }
    bool IsBgRunning() const { return bPlayBgSound; }

    // Settings: "oneShotPrefab".
    void Configure(const nlohmann::json& settings);

    // Makes a manager object in the active scene: a background source (2D, no loop) and the
    // manager. Scene builders call it.
    static SoundManager& Create(World& world);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Routine PlayBgRoutine();
    void PlayOneShot(const AudioClipPtr& clip, glm::vec3 position, std::string_view label);

    void ApplyVolumes();

    Handle<AudioSource> uiAs;
    Handle<AudioSource> bgAudioSource;
    SoundData soundData;
    bool bPlayBgSound = false;
};

}  // namespace sw
