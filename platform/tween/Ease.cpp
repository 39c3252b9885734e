// The easing formulas (the usual polynomial, sine and back curves).
#include "platform/tween/Ease.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace sw {

// Shapes tween progress with closed formulas and looks curves up by name. Evaluate clamps t before
// choosing a formula, so callers may pass progress that ran past the end. The Out curves are the
// In curves mirrored through 1 - t: at t = 0.5 InQuad gives 0.25 and OutQuad 0.75.
float Evaluate(EEase ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float kPi = std::numbers::pi_v<float>;
    switch (ease) {
        case EEase::Linear:
            return t;
        case EEase::InQuad:
            return t * t;
        case EEase::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case EEase::InOutQuad:
            // The halves meet at t = 0.5, where both formulas give 0.5, so the motion has no jump.
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case EEase::InCubic:
            return t * t * t;
        case EEase::OutCubic:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        case EEase::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
        case EEase::InSine:
            return 1 - std::cos(t * kPi / 2);
        case EEase::OutSine:
            return std::sin(t * kPi / 2);
        case EEase::InOutSine:
            return (1 - std::cos(t * kPi)) / 2;
        case EEase::OutBack: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1;
            float u = t - 1;
            // At t = 0, u is -1 and the sum is 1 - c3 + c1 = 0; the end is returned as a literal
            // 1.
            return t >= 1 ? 1.0f : 1 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

// Matching is exact and case-sensitive: "outquad" gives none. A new curve needs a row here as well
// as a case in Evaluate.
std::optional<EEase> EaseFromName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, EEase>, 11> kNames = {{
        {"Linear", EEase::Linear},
        {"InQuad", EEase::InQuad},
        {"OutQuad", EEase::OutQuad},
        {"InOutQuad", EEase::InOutQuad},
        {"InCubic", EEase::InCubic},
        {"OutCubic", EEase::OutCubic},
        {"InOutCubic", EEase::InOutCubic},
        {"InSine", EEase::InSine},
        {"OutSine", EEase::OutSine},
        {"InOutSine", EEase::InOutSine},
        {"OutBack", EEase::OutBack},
    }};
    for (const auto& [n, e] : kNames)
        if (n == name) return e;
    return std::nullopt;
}

}  // namespace sw
