// The listener hands its object's place and facing to the backend each frame.
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Transform.h"

namespace sw {

void AudioListener::OnEnable() {
    LateUpdate();
}

void AudioListener::LateUpdate() {
    const Transform& t = GetTransform();
    AudioSystem::Of(GetEngine()).Backend().SetListener(ListenerState{t.Position(), t.Forward(), t.Up()});
}

}  // namespace sw
