// Developer log: information and error lines, written through spdlog to stderr.
// Tests and the driver read the lines back through a LogCapture: a bounded ring of the newest
// lines logged since the capture was made, numbered so that a reader can go on where it stopped.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

enum class ELogLevel { Info, Error };

struct LogLine {
    ELogLevel Level;
    std::string Text;
};

namespace Log {
void Info(std::string_view text);
void Error(std::string_view text);
}  // namespace Log

// Lines of a capture from some index on, taken at one moment.
struct LogSlice {
    std::vector<LogLine> Lines;
    std::size_t Dropped = 0;  // lines asked for that had already left the ring (before the first one here)
    std::size_t Next = 0;     // the index to ask from next time
};

// Keeps the newest `keep` lines logged while it exists (thread-safe: the socket worker and the
// integrated server's threads log too), so a run of hours holds a bounded amount. Every line
// gets an index, 0 for the first one logged after the capture was made; indices stay the same
// when older lines are dropped, so a reader that remembers where it stopped reads on from there.
class LogCapture {
public:
    static constexpr std::size_t DefaultKeep = 10'000;

    explicit LogCapture(std::size_t keep = DefaultKeep);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The kept lines from index `since` on (from the oldest kept one when `since` was dropped).
    std::vector<LogLine> Lines(std::size_t since = 0) const;
    // The same, with how many lines before them were dropped and the index to go on from.
    LogSlice Since(std::size_t since) const;
    // Lines logged so far: the index the next line gets.
    std::size_t Count() const;
    // The index of the oldest kept line (Count() when none is kept).
    std::size_t FirstKept() const;
    // Looks through the kept lines from index `cursor` on for one that contains `fragment`,
    // without copying any. True when found; `cursor` is then just past the match, otherwise
    // past the last line looked at, so the next call looks only at lines logged since.
    bool Find(std::string_view fragment, std::size_t& cursor) const;
    bool Contains(std::string_view fragment) const;
    std::size_t CountContaining(std::string_view fragment) const;
    // Drops every line; the next one gets index 0 again.
    void Clear();

private:
    struct Impl;
    std::shared_ptr<Impl> impl;
};

}  // namespace sw
