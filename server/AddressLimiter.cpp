#include "server/AddressLimiter.h"

#include <iterator>

namespace sw {

AddressLimiter::Verdict AddressLimiter::Take(const std::string& address, Clock::time_point now) {
    if (limit.IsOff()) {
        return {};
    }
    std::lock_guard lock(mutex);
    auto found = buckets.find(address);
    if (found == buckets.end()) {
        if (buckets.size() >= MaxTracked) {
            for (auto it = buckets.begin(); it != buckets.end();) {
                it = it->second.IsFull(limit, now) ? buckets.erase(it) : std::next(it);
            }
            if (buckets.size() >= MaxTracked) {
                return {};
            }
        }
        found = buckets.emplace(address, TokenBucket{}).first;
    }
    TokenBucket& bucket = found->second;
    if (bucket.Take(limit, now)) {
        return {};
    }
    return {false, bucket.RefusedInARow() == 1};
}

std::size_t AddressLimiter::Tracked() const {
    std::lock_guard lock(mutex);
    return buckets.size();
}

}  // namespace sw
