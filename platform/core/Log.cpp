#include "platform/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <deque>
#include <mutex>

namespace sw {

namespace {

// A ring of the newest lines: `lines` holds indices first..total-1, first = total - lines.size().
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit CaptureSink(std::size_t keepLines) : keep(std::max<std::size_t>(keepLines, 1)) {}

    LogSlice Since(std::size_t since) const {
        std::lock_guard lock(linesMutex);
        LogSlice slice;
        const std::size_t first = FirstLocked();
        if (since < first) {
            slice.Dropped = first - since;
            since = first;
        }
        if (since < total) slice.Lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(since - first), lines.end());
        slice.Next = total;
        return slice;
    }
    std::size_t Total() const {
        std::lock_guard lock(linesMutex);
        return total;
    }
    std::size_t First() const {
        std::lock_guard lock(linesMutex);
        return FirstLocked();
    }
    // Calls `visit(line)` for the kept lines from index `since` on until it returns true;
    // returns the index after the last line visited.
    template <class Visit>
    std::size_t Scan(std::size_t since, Visit visit) const {
        std::lock_guard lock(linesMutex);
        const std::size_t first = FirstLocked();
        std::size_t index = std::max(since, first);
        for (; index < total; ++index)
            if (visit(lines[index - first])) return index + 1;
        return std::max(index, since);
    }
    void Reset() {
        std::lock_guard lock(linesMutex);
        lines.clear();
        total = 0;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        LogLine line{msg.level >= spdlog::level::err ? ELogLevel::Error : ELogLevel::Info,
                     std::string(msg.payload.data(), msg.payload.size())};
        std::lock_guard lock(linesMutex);
        if (lines.size() == keep) lines.pop_front();
        lines.push_back(std::move(line));
        ++total;
    }
    void flush_() override {}

private:
    std::size_t FirstLocked() const { return total - lines.size(); }

    const std::size_t keep;
    mutable std::mutex linesMutex;
    std::deque<LogLine> lines;
    std::size_t total = 0;  // lines logged since the capture was made (or cleared)
};

// The logger's own sink list is fixed once it is made: spdlog walks it without a lock while any
// thread logs (the socket worker, the integrated server's threads). Captures come and go on
// this distributing sink instead, whose list is guarded by the same mutex that each line takes.
struct LogSinks {
    std::shared_ptr<spdlog::sinks::dist_sink_mt> Captures = std::make_shared<spdlog::sinks::dist_sink_mt>();
    std::shared_ptr<spdlog::logger> Logger;

    LogSinks() {
        auto stderrSink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        Logger = std::make_shared<spdlog::logger>("shorewild", spdlog::sinks_init_list{stderrSink, Captures});
        Logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        Logger->set_level(spdlog::level::info);
    }
};

LogSinks& Sinks() {
    static LogSinks sinks;
    return sinks;
}

spdlog::logger& Logger() { return *Sinks().Logger; }

}  // namespace

namespace Log {
// The text goes in as an argument, so braces in it are printed and not read as a format.
void Info(std::string_view text) { Logger().info("{}", text); }
void Error(std::string_view text) { Logger().error("{}", text); }
}  // namespace Log

struct LogCapture::Impl {
    explicit Impl(std::size_t keep) : sink(std::make_shared<CaptureSink>(keep)) {}
    std::shared_ptr<CaptureSink> sink;
};

LogCapture::LogCapture(std::size_t keep) : impl(std::make_shared<Impl>(keep)) {
    Sinks().Captures->add_sink(impl->sink);
}

LogCapture::~LogCapture() { Sinks().Captures->remove_sink(impl->sink); }

std::vector<LogLine> LogCapture::Lines(std::size_t since) const { return impl->sink->Since(since).Lines; }

LogSlice LogCapture::Since(std::size_t since) const { return impl->sink->Since(since); }

std::size_t LogCapture::Count() const { return impl->sink->Total(); }

std::size_t LogCapture::FirstKept() const { return impl->sink->First(); }

bool LogCapture::Find(std::string_view fragment, std::size_t& cursor) const {
    bool found = false;
    cursor = impl->sink->Scan(cursor, [&](const LogLine& line) {
        found = line.Text.find(fragment) != std::string::npos;
        return found;
    });
    return found;
}

bool LogCapture::Contains(std::string_view fragment) const {
    std::size_t cursor = 0;
    return Find(fragment, cursor);
}

std::size_t LogCapture::CountContaining(std::string_view fragment) const {
    std::size_t count = 0;
    impl->sink->Scan(0, [&](const LogLine& line) {
        count += line.Text.find(fragment) != std::string::npos ? 1 : 0;
        return false;
    });
    return count;
}

void LogCapture::Clear() { impl->sink->Reset(); }

}  // namespace sw
