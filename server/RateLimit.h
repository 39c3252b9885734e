// How often something may happen: a limit (so many at once, so many more a second) and the
// token bucket that applies it. Pure: the caller hands in the time, so tests step it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

// Burst events may come at once; after that PerSecond a second. A Burst of 0 sets no limit.
struct RateLimit {
    double PerSecond = 0;
    double Burst = 0;

    // `count` at once, and `count` more every `seconds` (a limit read as "40 per 60 s").
    static RateLimit Per(double count, double seconds) { return {seconds > 0 ? count / seconds : 0, count}; }
    bool IsOff() const { return Burst <= 0; }

    // "COUNT/SECONDS" as Per reads it ("40/60"), or "0" for no limit; nullopt when it is neither.
    static std::optional<RateLimit> Parse(std::string_view text);
    // The same form back ("0" when off).
    std::string Text() const;
};

class TokenBucket {
public:
    using Clock = std::chrono::steady_clock;

    // True, and one token taken, when `limit` admits one more event at `now`. A new bucket
    // starts full. Time that goes back refills nothing.
    bool Take(const RateLimit& limit, Clock::time_point now) {
        if (limit.IsOff()) {
            return true;
        }
        Refill(limit, now);
        if (tokens >= 1.0) {
            tokens -= 1.0;
            refusedInARow = 0;
            return true;
        }
        ++refusedInARow;
        return false;
    }

    // Refusals since the last admitted event: 1 at the first of a run (the one worth a log line).
    std::uint64_t RefusedInARow() const { return refusedInARow; }

    // True when, at `now`, the bucket would be as a new one: it can be forgotten.
    bool IsFull(const RateLimit& limit, Clock::time_point now) const {
        if (!started || limit.IsOff()) {
            return true;
        }
        return tokens + Seconds(now) * limit.PerSecond >= limit.Burst;
    }

private:
    double Seconds(Clock::time_point now) const {
        return now > last ? std::chrono::duration<double>(now - last).count() : 0.0;
    }
    void Refill(const RateLimit& limit, Clock::time_point now) {
        if (!started) {
            started = true;
            tokens = limit.Burst;
            last = now;
            return;
        }
        tokens = std::min(limit.Burst, tokens + Seconds(now) * limit.PerSecond);
        last = std::max(last, now);
    }

    double tokens = 0;
    Clock::time_point last{};
    bool started = false;
    std::uint64_t refusedInARow = 0;
};

}  // namespace sw
