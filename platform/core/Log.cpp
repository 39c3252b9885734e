#include "platform/core/Log.h"

#include <spdlog/sinks/base_sink.h>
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
        lines.push_back({msg.level >= spdlog::level::err ? ELogLevel::Error : ELogLevel::Info,
                         std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

private:
    mutable std::mutex linesMutex;
    std::vector<LogLine> lines;
};

spdlog::logger& Logger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        auto created = std::make_shared<spdlog::logger>("shorewild", sink);
        created->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        created->set_level(spdlog::level::info);
        return created;
    }();
    return *logger;
}

}  // namespace

namespace Log {
void Info(std::string_view text) { Logger().info("{}", text); }
void Error(std::string_view text) { Logger().error("{}", text); }
}  // namespace Log

struct LogCapture::Impl {
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
};

LogCapture::LogCapture() : impl(std::make_shared<Impl>()) { Logger().sinks().push_back(impl->sink); }

LogCapture::~LogCapture() {
    auto& sinks = Logger().sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), impl->sink), sinks.end());
}

std::vector<LogLine> LogCapture::Lines(std::size_t since) const {
    auto all = impl->sink->Snapshot();
    if (since >= all.size()) return {};
    return {all.begin() + static_cast<std::ptrdiff_t>(since), all.end()};
}

std::size_t LogCapture::Count() const { return impl->sink->Size(); }

bool LogCapture::Contains(std::string_view fragment) const { return CountContaining(fragment) > 0; }

std::size_t LogCapture::CountContaining(std::string_view fragment) const {
    auto all = impl->sink->Snapshot();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const LogLine& line) {
        return line.Text.find(fragment) != std::string::npos;
    }));
}

void LogCapture::Clear() { impl->sink->Reset(); }

}  // namespace sw
