/*
 * A growable ring buffer behind one mutex; packages are moved in and out in arrival order.
 */
#include "net/PackageQueue.h"

namespace sw {

void PackageQueue::Push(Package pkg) {
    std::lock_guard lock(mutex);
    if (count == ring.size()) Grow();
    ring[(head + count) % ring.size()] = std::move(pkg);
    ++count;
}

std::optional<Package> PackageQueue::TryPop() {
    std::lock_guard lock(mutex);
    if (count == 0) return std::nullopt;
    std::optional<Package> out(std::move(ring[head]));
    head = (head + 1) % ring.size();
    --count;
    return out;
}

std::size_t PackageQueue::Size() const {
    std::lock_guard lock(mutex);
    return count;
}

// Push calls this with the mutex held, so it must not lock again. The ring is unrolled: with head
// at 62 of 64, old slot 0 lands in slot 2.
void PackageQueue::Grow() {
    std::vector<Package> bigger(ring.empty() ? 64 : ring.size() * 2);
    for (std::size_t i = 0; i < count; ++i) bigger[i] = std::move(ring[(head + i) % ring.size()]);
    ring = std::move(bigger);
    head = 0;
}

}  // namespace sw
