// The ear of the scene: the backend hears positional sounds from the enabled listener's
// object (the game scene moves it onto the local role). Only one listener is heard: the
// one enabled last; when it is disabled or destroyed, the one enabled before it again.
#pragma once

#include "platform/core/Component.h"

namespace sw {

class AudioSystem;

class AudioListener : public Component {
public:
    // This listener is the one heard now.
    bool IsHeard() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    friend class AudioSystem;
    void Publish();
    Handle<AudioSystem> system;  // kept, so a listener ending after the audio system makes none
};

}  // namespace sw
