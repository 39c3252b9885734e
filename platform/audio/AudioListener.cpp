// The listener hands its object's place and facing to the backend each frame, while it is
// the one heard.
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Transform.h"

namespace sw {

bool AudioListener::IsHeard() const {
    const AudioSystem* s = system.Get();
    return s && s->HeardListener() == this;
}

void AudioListener::OnEnable() {
    if (!system) system = Handle<AudioSystem>(&AudioSystem::Of(GetEngine()));
    if (auto* s = system.Get()) s->ListenerEnabled(*this);
}

void AudioListener::OnDisable() {
    if (auto* s = system.Get()) s->ListenerDisabled(*this);
}

void AudioListener::LateUpdate() {
    if (IsHeard()) Publish();
}

void AudioListener::Publish() {
    const Transform& t = GetTransform();
    if (auto* s = system.Get()) s->Backend().SetListener(ListenerState{t.Position(), t.Forward(), t.Up()});
}

}  // namespace sw
