#include "server/FrameBudget.h"

namespace sw {

EFrameVerdict FrameBudget::Take(const FloodLimits& limits, Clock::time_point now) {
    if (frames.Take(limits.Frames, now)) {
        return EFrameVerdict::Handle;
    }
    ++dropped;
    // A window opens at the first drop after the last one ended and is judged when it is over,
    // at the next drop: a client that was over its budget for a moment (a stall that sent a
    // backlog at once) is never closed, and a flooder is closed once a whole window of it has
    // passed. Closing it sooner only brings it back sooner: a reconnection, a login and a room
    // entry cost the server more than a window of frames it drops unread.
    if (windowDrops > 0 && now - windowStart >= limits.DropWindow) {
        if (windowDrops > limits.MaxDrops) {
            return EFrameVerdict::Close;
        }
        windowDrops = 0;
    }
    if (windowDrops == 0) {
        windowStart = now;
    }
    ++windowDrops;
    return EFrameVerdict::Drop;
}

}  // namespace sw
