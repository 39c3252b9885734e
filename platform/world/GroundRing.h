// A ring drawn flat on the ground around its object (type name "GroundRing"): the game marks
// the resource the operate button will act on with one. The renderer reads every active ring
// and lays it at the terrain's height under the object; headless runs only keep its state.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Color.h"

namespace sw {

class GroundRing : public Component {
public:
    float Radius = 1.0f;  // world units, to the ring's middle line
    float Width = 0.22f;  // world units across the band
    Color Tint{1.0f, 0.86f, 0.35f, 0.9f};
};

}  // namespace sw
