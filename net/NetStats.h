// What the net graph shows of the connection's traffic: the packages and bytes that crossed the
// socket each way per second (the round trips are NetRoundTrip's). Pure bookkeeping on the
// frame clock the hub hands in, so tests can feed it exact times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace sw {

struct TrafficFigures {
    double PacketsIn = 0, PacketsOut = 0;  // per second
    double BytesIn = 0, BytesOut = 0;      // per second, whole frames (header included)
};

class NetStats {
public:
    static constexpr double TrafficWindow = 1.0;  // seconds the rates are averaged over

    void CountIn(double now, std::size_t bytes);
    void CountOut(double now, std::size_t bytes);

    TrafficFigures Traffic(double now) const;
    std::uint64_t TotalPacketsIn() const { return totalIn; }
    std::uint64_t TotalPacketsOut() const { return totalOut; }

private:
    struct Sample {
        double Time;
        std::size_t Value;
    };
    static void Trim(std::deque<Sample>& samples, double now, double window);
    static double Sum(const std::deque<Sample>& samples, double now, double window);

    // Mutable: reading the figures drops what has left the window.
    mutable std::deque<Sample> packetsIn, packetsOut;
    std::uint64_t totalIn = 0, totalOut = 0;
};

}  // namespace sw
