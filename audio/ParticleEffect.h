// An effect object made from an effect template: played once by its creator, it starts its
// particle system, starts its sounds each after its own delay and, unless the particle system
// loops or the effect is marked to stay, removes its object when the particle system's duration
// has passed. Template settings: "_dontDestroy" (bool) and "soundList", a list of
// {"source": path of the object carrying the audio source, relative to the effect ("" for the
// effect's own object), "delay": seconds from Play}.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sw {

class AudioSource;
class ParticleSystem;

struct AudioWithDelay {
    Handle<AudioSource> ASource;
    float DelayTime = 0.0f;
};

class ParticleEffect : public Component {
public:
    bool _dontDestroy = false;
    std::vector<AudioWithDelay> soundList;
    Handle<ParticleSystem> particle;

    void Configure(const nlohmann::json& settings);
    void Play();

protected:
    void Awake() override;

private:
    struct SoundSetting {
        std::string Source;
        float Delay = 0.0f;
    };
    std::vector<SoundSetting> soundSettings;
};

}  // namespace sw
