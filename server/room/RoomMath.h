// Small numeric rules every part of a room's world shares: clamping to a range, when periodic
// work is due, whether an action's cooldown is over, and whether reported coordinates are numbers.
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

// Operations, attacks and zombie sprints may come this much before their cooldown from the
// tables is over: network jitter between two packs (the client's buttons wait 0.5 s longer
// than the tables say, so a client that plays fair never comes near it).
constexpr double CooldownSlack = 0.25;

// Whether an action last taken at `last` may be taken again at `now`.
inline bool CooledDown(double now, double last, double cooldown) {
    return now - last >= cooldown - CooldownSlack;
}

inline bool Finite(float a, float b) {
    return std::isfinite(a) && std::isfinite(b);
}

}  // namespace sw::RoomMath
