// A histogram of durations for the metrics endpoint: fixed upper bounds in seconds, a count per
// bucket, the sum and the count, each an atomic, so one thread observes (the network thread, the
// database thread) while the gate's workers read it. Reads are not one snapshot: a reader may
// see an observation in the count but not yet in its bucket, which Prometheus tolerates.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sw {

class LatencyHistogram {
public:
    static constexpr std::size_t MaxBuckets = 12;

    // `bounds`: increasing upper bounds in seconds, at most MaxBuckets (more are ignored).
    explicit LatencyHistogram(std::span<const double> bounds) {
        for (const double bound : bounds) {
            if (size == MaxBuckets) {
                break;
            }
            this->bounds[size++] = bound;
        }
    }

    void Observe(std::chrono::nanoseconds duration) {
        const double seconds = std::chrono::duration<double>(duration).count();
        for (std::size_t i = 0; i < size; ++i) {
            if (seconds <= bounds[i]) {
                buckets[i].fetch_add(1, std::memory_order_relaxed);
                break;
            }
        }
        sumNanos.fetch_add(static_cast<std::uint64_t>(duration.count() > 0 ? duration.count() : 0),
                           std::memory_order_relaxed);
        count.fetch_add(1, std::memory_order_relaxed);
    }

    std::size_t Size() const { return size; }
    double Bound(std::size_t i) const { return bounds[i]; }
    // Observations in bucket i alone (not cumulative); those above every bound are in none.
    std::uint64_t InBucket(std::size_t i) const { return buckets[i].load(std::memory_order_relaxed); }
    std::uint64_t Count() const { return count.load(std::memory_order_relaxed); }
    double SumSeconds() const { return static_cast<double>(sumNanos.load(std::memory_order_relaxed)) * 1e-9; }

private:
    std::array<double, MaxBuckets> bounds{};
    std::array<std::atomic<std::uint64_t>, MaxBuckets> buckets{};
    std::size_t size = 0;
    std::atomic<std::uint64_t> sumNanos{0};
    std::atomic<std::uint64_t> count{0};
};

}  // namespace sw
