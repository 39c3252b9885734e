// A rate limit per peer address: one token bucket per address, forgotten once it has refilled.
// Used from the HTTP gate's threads (error reports) and the network thread (registrations), so
// it locks.
#pragma once

#include "server/RateLimit.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sw {

class AddressLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // Addresses remembered at once. Beyond it, refilled buckets are forgotten; if none has
    // refilled, a new address passes untracked: many addresses at once are beyond what a
    // limit per address can hold back, and refusing newcomers would shut out every player.
    static constexpr std::size_t MaxTracked = 10000;

    struct Verdict {
        bool Allowed = true;
        bool FirstRefusal = false;  // the first refusal of a run: the one to log
    };

    explicit AddressLimiter(RateLimit limit) : limit(limit) {}

    Verdict Take(const std::string& address, Clock::time_point now);
    std::size_t Tracked() const;

private:
    const RateLimit limit;
    mutable std::mutex mutex;
    std::unordered_map<std::string, TokenBucket> buckets;
};

}  // namespace sw
