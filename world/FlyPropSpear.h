// A thrown spear: at the end of its flight its break effect sticks to a random point of the
// skinned mesh of the entity it hit (and goes with it), or lies on the ground when it hit
// nothing; either way the effect is removed 15 seconds later.
#pragma once

#include "world/FlyProp.h"

namespace sw {

class FlyPropSpear : public FlyProp {
public:
    // How long a spear's effect stays.
    static constexpr double EffectLifetime = 15.0;

    void Destroy(int target) override;
};

}  // namespace sw
