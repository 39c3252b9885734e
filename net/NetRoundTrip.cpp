/*
 * Add trims the samples against each new arrival, while Get only filters them by its own time. The
 * last value is held apart, so it outlives the window.
 */
#include "net/NetRoundTrip.h"

#include <algorithm>

namespace sw {

void NetRoundTrip::Add(Clock::time_point arrived, Clock::duration roundTrip) {
    const double ms = std::chrono::duration<double, std::milli>(roundTrip).count();
    last = ms;
    samples.push_back({arrived, ms});
    while (!samples.empty() && samples.front().At < arrived - Window) samples.pop_front();
}

std::optional<NetRoundTrip::Summary> NetRoundTrip::Get(Clock::time_point now) const {
    if (!last) return std::nullopt;
    Summary summary;
    summary.LastMs = *last;
    double sum = 0;
    for (const Sample& sample : samples) {
        // Samples may have aged since the last Add. If all have, only LastMs is filled.
        if (sample.At < now - Window) continue;
        // The first counted sample sets the minimum, as the initial 0 would otherwise win.
        summary.MinMs = summary.Samples == 0 ? sample.Ms : std::min(summary.MinMs, sample.Ms);
        summary.MaxMs = std::max(summary.MaxMs, sample.Ms);
        sum += sample.Ms;
        ++summary.Samples;
    }
    if (summary.Samples > 0) summary.AvgMs = sum / static_cast<double>(summary.Samples);
    return summary;
}

}  // namespace sw
