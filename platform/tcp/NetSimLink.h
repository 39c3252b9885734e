// One direction of a simulated connection, as pure arithmetic on a clock the caller hands in:
// when each frame that enters comes out of the far end. A frame waits for the link to be free
// (bandwidth), takes its own delay (the delay plus or minus the jitter), may meet a
// retransmission stall, and never leaves before a frame that entered before it, since TCP
// delivers in order. The draws come from a seeded stream, two per frame whatever the settings,
// so the same frames at the same times leave at the same times again.
#pragma once

#include "platform/tcp/NetSimSettings.h"

#include <cstddef>
#include <cstdint>

namespace sw {

class NetSimLink {
public:
    NetSimLink(const NetSimSettings& settings, std::uint64_t streamSeed);

    struct Passage {
        double At = 0;         // when the frame comes out (seconds on the caller's clock)
        bool Stalled = false;  // it met a retransmission stall
    };
    // A frame of `bytes` enters at `now` (seconds; never earlier than a frame before it).
    Passage Admit(double now, std::size_t bytes);
    // When a notice that follows everything admitted so far comes out (the peer's close, an
    // error): after the delay, and never before the frames ahead of it. Draws nothing.
    double Follow(double now) const;

    std::uint64_t Frames() const { return frames; }
    std::uint64_t Stalls() const { return stalls; }

private:
    double NextUnit();  // uniform in [0, 1)

    NetSimSettings settings;
    std::uint64_t state;
    double linkFree = 0;     // when the last frame's bits have all been put on the link
    double lastRelease = 0;  // when the last frame comes out
    std::uint64_t frames = 0, stalls = 0;
};

}  // namespace sw
