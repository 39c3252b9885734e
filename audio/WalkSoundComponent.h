// The footstep loop of a role: the walk or run clip on the role's own audio source at the
// pitch the role's animation driver asks for (0.73 zombie walking, 0.9 walking, 1.0 running).
// Called on every physics step; a playing source is not restarted.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace sw {

class WalkSoundComponent : public Component {
public:
    AudioClipPtr walkClip;
    AudioClipPtr runClip;

    void StartWalkSound(float speed);
    void StartRunSound(float speed);
    void StopMoveSound();

    // Settings: "walkClip", "runClip" (resource paths, e.g. "Sounds/walk_step").
    void Configure(const nlohmann::json& settings);

protected:
    void Awake() override;

private:
    void StartSound(const AudioClipPtr& clip, float speed);

    Handle<AudioSource> walkSound;
    std::string walkPath, runPath;
};

}  // namespace sw
