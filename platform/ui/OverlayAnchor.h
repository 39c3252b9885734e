// Marks the element developer overlays are drawn over (the desktop's F4 panel): an information
// panel no control stands on, wherever the layout puts it (the HUD's player detail, which moves
// with the left-hand layout). Without one the overlay takes the screen's top-left corner.
#pragma once

#include "platform/core/Component.h"

namespace sw {

class OverlayAnchor : public Component {};

}  // namespace sw
