#include "platform/tcp/NetSimLink.h"

#include <algorithm>

namespace sw {

NetSimLink::NetSimLink(const NetSimSettings& given, std::uint64_t streamSeed)
    : settings(given), state(streamSeed) {}

double NetSimLink::NextUnit() {
    // SplitMix64: its output is fixed by the seed alone, on every platform and standard library.
    std::uint64_t x = (state += 0x9e3779b97f4a7c15ULL);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return static_cast<double>(x >> 11) * 0x1.0p-53;
}

NetSimLink::Passage NetSimLink::Admit(double now, std::size_t bytes) {
    const double jitterDraw = NextUnit();
    const double lossDraw = NextUnit();
    ++frames;
    // Bandwidth: the frame's bytes go onto the link after the bytes ahead of it.
    double sent = now;
    if (settings.Kbps > 0) {
        sent = std::max(now, linkFree) + static_cast<double>(bytes) * 8.0 / (settings.Kbps * 1000.0);
        linkFree = sent;
    }
    const double delayMs = std::max(0.0, settings.DelayMs + settings.JitterMs * (2.0 * jitterDraw - 1.0));
    Passage passage;
    passage.At = sent + delayMs / 1000.0;
    if (lossDraw < settings.Loss) {
        // Lost and sent again after the time-out; the copy takes the delay once more.
        passage.Stalled = true;
        passage.At += settings.StallMs() / 1000.0;
        ++stalls;
    }
    passage.At = std::max(passage.At, lastRelease);
    lastRelease = passage.At;
    return passage;
}

double NetSimLink::Follow(double now) const {
    return std::max(std::max(now, linkFree) + settings.DelayMs / 1000.0, lastRelease);
}

}  // namespace sw
