// The ear of the scene: the backend hears positional sounds from the enabled listener's
// object (the game scene moves it onto the local role). Only one listener is heard: the
// one enabled last.
#pragma once

#include "platform/core/Component.h"

namespace sw {

class AudioListener : public Component {
protected:
    void OnEnable() override;
    void LateUpdate() override;
};

}  // namespace sw
