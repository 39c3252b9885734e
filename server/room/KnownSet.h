// The entities a player's client has been told of, as one bit per slot of the room's area grid
// (AoiGrid hands every filed entity a small dense slot). An area pass tests every entity near
// every player against this set, hundreds of thousands of tests a pass in a crowd: a bit test
// costs no hashing and no pointer chase, and the whole set of a 500-player room fits in a
// hundred bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sw {

class KnownSet {
public:
    bool Contains(std::uint32_t slot) const {
        const std::size_t word = slot / 64;
        return word < words.size() && (words[word] >> (slot % 64) & 1u) != 0;
    }
    // True when the slot was not in the set.
    bool Insert(std::uint32_t slot) {
        const std::size_t word = slot / 64;
        if (word >= words.size()) {
            words.resize(word + 1, 0);
        }
        const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
        if ((words[word] & bit) != 0) {
            return false;
        }
        words[word] |= bit;
        ++count;
        return true;
    }
    // True when the slot was in the set.
    bool Erase(std::uint32_t slot) {
        if (!Contains(slot)) {
            return false;
        }
        words[slot / 64] &= ~(std::uint64_t{1} << (slot % 64));
        --count;
        return true;
    }
    void Clear() {
        words.assign(words.size(), 0);
        count = 0;
    }
    std::size_t Size() const { return count; }

    // Calls `visit(slot)` for every slot in the set, in ascending order.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (std::size_t word = 0; word < words.size(); ++word) {
            for (std::uint64_t bits = words[word]; bits != 0; bits &= bits - 1) {
                visit(static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
            }
        }
    }
    // Calls `visit(slot)` for every slot of this set that `other` lacks.
    template <typename Visit>
    void ForEachNotIn(const KnownSet& other, Visit&& visit) const {
        for (std::size_t word = 0; word < words.size(); ++word) {
            const std::uint64_t theirs = word < other.words.size() ? other.words[word] : 0;
            for (std::uint64_t bits = words[word] & ~theirs; bits != 0; bits &= bits - 1) {
                visit(static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
            }
        }
    }

private:
    std::vector<std::uint64_t> words;
    std::size_t count = 0;
};

}  // namespace sw
