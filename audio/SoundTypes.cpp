// Component type names of the sound subsystem.
#include "audio/SoundTypes.h"

#include "audio/ParticleEffect.h"
#include "audio/SoundManager.h"
#include "audio/WalkSoundComponent.h"
#include "platform/audio/AudioSystem.h"

namespace sw {

void RegisterSoundTypes(Engine& engine) {
    RegisterAudio(engine);
    // One name stands for all three, since they are registered together. RegisterAudio sits before
    // this check and so runs on every call, repeats included.
    if (engine.GetComponentTypes().Has("SoundManager")) return;
    engine.RegisterComponentType<SoundManager>("SoundManager");
    engine.RegisterComponentType<WalkSoundComponent>("WalkSoundComponent");
    engine.RegisterComponentType<ParticleEffect>("ParticleEffect");
}

}  // namespace sw
