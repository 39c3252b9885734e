// Registers the world layer with an engine: component types ("Terrain", "SphereTrigger",
// "Animator", "ParticleSystem", "Camera"), the resource kinds (heightmaps ".height",
// animation controllers ".json" under "Anim/") and the trigger and animator systems. Call
// once at start-up (again changes nothing).
#pragma once

namespace sw {

class Engine;

void RegisterWorld(Engine& engine);

}  // namespace sw
