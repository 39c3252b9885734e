/*
 * Each direction has a queue of time-stamped sizes, trimmed on every count, and a running total
 * that trimming never lowers. Traffic trims again, so old samples also go when nothing new
 * arrives, then turns the recent ones into rates. Times must not run backwards, because trimming
 * and summing both stop at the first sample beyond their limit.
 */
#include "net/NetStats.h"

#include <algorithm>

namespace sw {

namespace {
// Traffic counters drop what is older than this; enough for any window asked of them.
constexpr double KeepTraffic = 2.0;
}  // namespace

void NetStats::Trim(std::deque<Sample>& samples, double now, double window) {
    while (!samples.empty() && samples.front().Time <= now - window) samples.pop_front();
}

double NetStats::Sum(const std::deque<Sample>& samples, double now, double window) {
    double total = 0;
    // Walks back from the newest sample. One exactly a window old is left out: at now = 5 with a
    // window of 1, 4.0 is skipped and 4.5 counts.
    for (auto it = samples.rbegin(); it != samples.rend() && it->Time > now - window; ++it)
        total += static_cast<double>(it->Value);
    return total;
}

void NetStats::CountIn(double now, std::size_t bytes) {
    packetsIn.push_back({now, bytes});
    ++totalIn;
    Trim(packetsIn, now, KeepTraffic);
}

void NetStats::CountOut(double now, std::size_t bytes) {
    packetsOut.push_back({now, bytes});
    ++totalOut;
    Trim(packetsOut, now, KeepTraffic);
}

TrafficFigures NetStats::Traffic(double now) const {
    Trim(packetsIn, now, KeepTraffic);
    Trim(packetsOut, now, KeepTraffic);
    TrafficFigures figures;
    auto count = [now](const std::deque<Sample>& samples) {
        double n = 0;
        for (auto it = samples.rbegin(); it != samples.rend() && it->Time > now - TrafficWindow; ++it) ++n;
        return n;
    };
    figures.PacketsIn = count(packetsIn) / TrafficWindow;
    figures.PacketsOut = count(packetsOut) / TrafficWindow;
    figures.BytesIn = Sum(packetsIn, now, TrafficWindow) / TrafficWindow;
    figures.BytesOut = Sum(packetsOut, now, TrafficWindow) / TrafficWindow;
    return figures;
}

}  // namespace sw
