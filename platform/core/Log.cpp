/*
 * Sends log lines to stderr and to whatever captures are open. Info and Error pass through one
 * logger, built on first use, whose second sink hands each line to the CaptureSink of every live
 * LogCapture. A capture adds its sink on construction and removes it on destruction, so it sees
 * just the lines logged in between; its queries work on copies taken under a lock.
 */
#include "platform/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>

namespace sw {

namespace {

class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<LogLine> Snapshot() const {
        std::lock_guard lock(linesMutex);
        return lines;
    }
    std::size_t Size() const {
        std::lock_guard lock(linesMutex);
        return lines.size();
    }
    void Reset() {
        std::lock_guard lock(linesMutex);
        lines.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        std::lock_guard lock(linesMutex);
        // Levels from err up become Error and the rest Info. The payload is the bare text without
        // the logger's pattern, and is copied because the message is only valid during this call.
        lines.push_back({msg.level >= spdlog::level::err ? ELogLevel::Error : ELogLevel::Info,
                         std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

private:
    mutable std::mutex linesMutex;
    std::vector<LogLine> lines;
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
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
};

LogCapture::LogCapture() : impl(std::make_shared<Impl>()) { Sinks().Captures->add_sink(impl->sink); }

LogCapture::~LogCapture() { Sinks().Captures->remove_sink(impl->sink); }

std::vector<LogLine> LogCapture::Lines(std::size_t since) const {
    auto all = impl->sink->Snapshot();
    // With 5 lines, a since of 3 gives the last two; 5 or more gives none. An earlier Count can
    // serve as the mark, until Clear empties the list.
    if (since >= all.size()) return {};
    return {all.begin() + static_cast<std::ptrdiff_t>(since), all.end()};
}

std::size_t LogCapture::Count() const { return impl->sink->Size(); }

bool LogCapture::Contains(std::string_view fragment) const { return CountContaining(fragment) > 0; }

// A line holding the fragment twice counts once.
std::size_t LogCapture::CountContaining(std::string_view fragment) const {
    auto all = impl->sink->Snapshot();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const LogLine& line) {
        return line.Text.find(fragment) != std::string::npos;
    }));
}

void LogCapture::Clear() { impl->sink->Reset(); }

}  // namespace sw
