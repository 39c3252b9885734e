// The frame budget of one game-server connection: a token bucket of frames, and a count of the
// frames it dropped. A connection that keeps sending beyond its budget is to be closed.
#pragma once

#include "server/FloodLimits.h"
#include "server/RateLimit.h"

#include <chrono>
#include <cstdint>

namespace sw {

enum class EFrameVerdict {
    Handle,  // within the budget
    Drop,    // beyond it: not handled, counted
    Close,   // beyond it, after a drop window that had more than MaxDrops
};

class FrameBudget {
public:
    using Clock = std::chrono::steady_clock;

    EFrameVerdict Take(const FloodLimits& limits, Clock::time_point now);

    // Frames dropped over the connection's life, and in the drop window running now.
    std::uint64_t Dropped() const { return dropped; }
    int DroppedInWindow() const { return windowDrops; }

private:
    TokenBucket frames;
    std::uint64_t dropped = 0;
    int windowDrops = 0;
    Clock::time_point windowStart{};
};

}  // namespace sw
