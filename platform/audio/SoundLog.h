// Every sound started in this run, in order, for the driver's `sounds` answer and for tests.
#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sw {

struct SoundRecord {
    std::string Name;                   // the clip's name ("btn_click")
    std::string Kind;                   // the label the player gave it ("Click"); may be empty
    std::optional<glm::vec3> Position;  // world position, or none for a non-positional sound
    double Time = 0;                    // frame clock when it started
};

// Indices are absolute over the run; only the newest `kKeep` records are kept, so a long
// headless run does not grow without bound (older indices then read from the oldest kept).
class SoundLog {
public:
    static constexpr std::size_t kKeep = 4096;

    void Add(SoundRecord record) {
        records.push_back(std::move(record));
        if (records.size() > 2 * kKeep) {
            records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(kKeep));
            dropped = total + 1 - kKeep;
        }
        ++total;
    }
    // Records from absolute index `since` on; pass Count() next time.
    std::vector<SoundRecord> Since(std::size_t since) const {
        std::size_t from = since < dropped ? 0 : since - dropped;
        if (from >= records.size()) return {};
        return {records.begin() + static_cast<std::ptrdiff_t>(from), records.end()};
    }
    std::size_t Count() const { return total; }

private:
    std::vector<SoundRecord> records;
    std::size_t dropped = 0;  // records removed from the front
    std::size_t total = 0;
};

}  // namespace sw
