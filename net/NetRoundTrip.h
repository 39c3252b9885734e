// The measured round trip of the hub's pings on the monotonic clock: each ping's write to the
// socket against the arrival of its echo, stamped on the socket thread as the frame was cut.
// Keeps the last value and the samples of the last ten seconds for their minimum, mean and
// maximum. Unlike the hub's netDelay (frame clock, counts the wait for the next frame), this is
// the network's own time.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

namespace sw {

class NetRoundTrip {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration Window = std::chrono::seconds(10);

    struct Summary {
        double LastMs = 0;
        double MinMs = 0;
        double AvgMs = 0;
        double MaxMs = 0;
        std::size_t Samples = 0;  // in the window
    };

    // One ping's round trip, its echo having arrived at `arrived`.
    void Add(Clock::time_point arrived, Clock::duration roundTrip);
    // The last value and the window ending at `now`; nothing before the first sample.
    std::optional<Summary> Get(Clock::time_point now) const;

private:
    struct Sample {
        Clock::time_point At;
        double Ms;
    };
    std::deque<Sample> samples;  // oldest first
    std::optional<double> last;
};

}  // namespace sw
