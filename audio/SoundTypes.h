// Registers the sound components for templates: "SoundManager", "WalkSoundComponent", "ParticleEffect" (and
// the platform's "AudioSource", "AudioListener"). Call once at start-up; repeats do nothing.
#pragma once

namespace sw {

class Engine;

void RegisterSoundTypes(Engine& engine);

}  // namespace sw
