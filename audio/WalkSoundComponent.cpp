// Footsteps on the role's audio source.
#include "audio/WalkSoundComponent.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"

namespace sw {

// Only paths are stored here; Awake loads the clips, so settings must arrive before it. A missing
// or non-string entry keeps the current path.
void WalkSoundComponent::Configure(const nlohmann::json& settings) {
    if (auto it = settings.find("walkClip"); it != settings.end() && it->is_string())
        walkPath = it->get<std::string>();
    if (auto it = settings.find("runClip"); it != settings.end() && it->is_string())
        runPath = it->get<std::string>();
}

void WalkSoundComponent::Awake() {
    AudioSystem& audio = AudioSystem::Of(GetEngine());
    if (!walkClip && !walkPath.empty()) walkClip = audio.LoadClip(walkPath);
    if (!runClip && !runPath.empty()) runClip = audio.LoadClip(runPath);
    walkSound = GetComponent<AudioSource>();
    // The error does not disable the component: without a source, starting and stopping do
    // nothing.
    if (!walkSound || !walkClip || !runClip) Log::Error("cant find role walksound or clip is null");
}

void WalkSoundComponent::StartSound(const AudioClipPtr& clip, float speed) {
    AudioSource* source = walkSound.Get();
    if (!source) return;
    source->SetClip(clip);
    source->Pitch = speed;
    // Clip and pitch are set on every call, but Play is called only on a silent source, so
    // repeated calls during a walk do not ask for a restart at each step.
    if (!source->IsPlaying()) source->Play();
}

void WalkSoundComponent::StartWalkSound(float speed) {
    StartSound(walkClip, speed);
}
void WalkSoundComponent::StartRunSound(float speed) {
    StartSound(runClip, speed);
}

void WalkSoundComponent::StopMoveSound() {
    if (AudioSource* source = walkSound.Get()) source->Stop();
}

}  // namespace sw
