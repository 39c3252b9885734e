// Easing curves: map a tween's progress t in [0, 1] to the fraction of the way travelled.
#pragma once

#include <optional>
#include <string_view>

namespace sw {

enum class EEase {
    Linear,
    InQuad,
    OutQuad,  // the default: fast start, gentle arrival
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    OutBack,  // overshoots a little before settling
};

// Progress outside [0, 1] is clamped first; every curve maps 0 to 0 and 1 to 1.
float Evaluate(EEase ease, float t);

// The curve's name as written in templates ("Linear", "OutQuad", ...).
std::optional<EEase> EaseFromName(std::string_view name);

}  // namespace sw
