// The hub's receive queue: the socket worker appends, the main thread removes. The lock is held
// for one append or one removal only, so a handler never runs under it. The storage is a ring
// that keeps its capacity: a steady stream of packages allocates nothing beyond the payloads.
#pragma once

#include "net/Package.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace sw {

class PackageQueue {
public:
    void Push(Package pkg);
    // The oldest package, or nothing when the queue is empty.
    std::optional<Package> TryPop();
    std::size_t Size() const;

private:
    void Grow();

    mutable std::mutex mutex;
    std::vector<Package> ring;
    std::size_t head = 0;
    std::size_t count = 0;
};

}  // namespace sw
