// Small numeric rules every part of a room's world shares: clamping to a range, when periodic
// work is due, and whether reported coordinates are numbers.
#pragma once

#include <algorithm>
#include <cmath>

namespace sw::RoomMath {

inline float Clamp(float value, float low, float high) {
    return std::min(std::max(value, low), high);
}

// Periodic work is due at its time or within a microsecond before it, so sums of tick
// lengths that fall a rounding error short still count.
inline bool Due(double now, double at) {
    return now >= at - 1e-6;
}

inline bool Finite(float a, float b) {
    return std::isfinite(a) && std::isfinite(b);
}

}  // namespace sw::RoomMath
