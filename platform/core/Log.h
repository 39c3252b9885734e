// Developer log: information and error lines, written through spdlog to stderr.
// Tests and the driver read the lines back through a LogCapture, which keeps every line
// logged since the capture was made.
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

// Keeps every line logged while it exists (thread-safe: the socket worker may log).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines from index `since` on; `next` is what to pass next time.
    std::vector<LogLine> Lines(std::size_t since = 0) const;
    std::size_t Count() const;
    bool Contains(std::string_view fragment) const;
    std::size_t CountContaining(std::string_view fragment) const;
    void Clear();

private:
    struct Impl;
    std::shared_ptr<Impl> impl;
};

}  // namespace sw
