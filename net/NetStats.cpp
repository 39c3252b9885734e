#include "net/NetStats.h"

#include <algorithm>
#include <limits>

namespace sw {

namespace {
// Traffic counters drop what is older than this; enough for any window asked of them.
constexpr double KeepTraffic = 2.0;
// One sample per ping a second: far more than the window holds would only be a flood.
constexpr std::size_t MaxPingSamples = 4096;
}  // namespace

void NetStats::Trim(std::deque<Sample>& samples, double now, double window) {
    while (!samples.empty() && samples.front().Time <= now - window) samples.pop_front();
}

double NetStats::Sum(const std::deque<Sample>& samples, double now, double window) {
    double total = 0;
    for (auto it = samples.rbegin(); it != samples.rend() && it->Time > now - window; ++it)
        total += static_cast<double>(it->Value);
    return total;
}

void NetStats::RecordPing(double now, int milliseconds) {
    pings.push_back({now, static_cast<std::size_t>(std::max(0, milliseconds))});
    Trim(pings, now, PingWindow);
    if (pings.size() > MaxPingSamples) pings.pop_front();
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

std::optional<PingFigures> NetStats::Ping(double now) const {
    Trim(pings, now, PingWindow);
    if (pings.empty()) return std::nullopt;
    PingFigures figures;
    figures.Now = static_cast<int>(pings.back().Value);
    figures.Min = std::numeric_limits<int>::max();
    double total = 0;
    for (const Sample& s : pings) {
        const int ms = static_cast<int>(s.Value);
        figures.Min = std::min(figures.Min, ms);
        figures.Max = std::max(figures.Max, ms);
        total += ms;
    }
    figures.Samples = pings.size();
    figures.Average = total / static_cast<double>(pings.size());
    return figures;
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
