// Interface sounds of the front-end scenes, through the sound manager when one exists (a
// scene built without one stays silent).
#pragma once

#include "audio/ESound.h"

namespace sw {

class UISound {
public:
    static void Play(ESound kind);
    static void StopBackground();
};

}  // namespace sw
