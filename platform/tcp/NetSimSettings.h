// What the network simulator is told: the one-way delay and its jitter, the share of frames
// that meet a retransmission stall, and the bandwidth, each direction alike; and the seed its
// random draws start from. Parsed from the text the command lines take,
// "delay=80,jitter=30,loss=0.02,kbps=256".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

struct NetSimSettings {
    // The floor of a TCP retransmission time-out: a lost segment is sent again after it, and the
    // frames behind it wait (TCP delivers in order).
    static constexpr double StallFloorMs = 200.0;
    static constexpr double MaxDelayMs = 10000.0;
    static constexpr double MaxKbps = 10'000'000.0;

    double DelayMs = 0;   // added to every frame, each direction
    double JitterMs = 0;  // each frame's delay is DelayMs plus or minus up to this (never below 0)
    double Loss = 0;      // 0..1: the share of frames held by a retransmission stall
    double Kbps = 0;      // kilobits a second each way; 0: unlimited
    std::uint64_t Seed = 0;

    // How long a stall holds a frame: the time-out floor plus the delay its copy travels again.
    double StallMs() const { return StallFloorMs + DelayMs; }
    // "delay 80 ms ±30, loss 2%, 256 kbit/s, seed 7".
    std::string Describe() const;

    struct Parsed;
    // Comma-separated key=value items, each key at most once: delay and jitter in milliseconds
    // (0..10000), loss as a fraction (0..1), kbps (above 0). Keys left out are 0 (kbps: unlimited).
    static Parsed Parse(std::string_view text);

    // An independent stream for one link of one connection: the same seed and number give the
    // same stream, different numbers unrelated ones.
    static std::uint64_t StreamSeed(std::uint64_t seed, std::uint64_t number);
};

struct NetSimSettings::Parsed {
    std::optional<NetSimSettings> Settings;
    std::string Error;  // set when Settings is empty: what was wrong, naming the item
};

}  // namespace sw
