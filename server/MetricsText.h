// Writes metrics in Prometheus' text exposition format (version 0.0.4): a HELP and a TYPE line
// per metric, then its samples; a histogram as cumulative buckets (le="..."), +Inf, _sum and
// _count. Names and help texts are the server's own constants (nothing from outside).
#pragma once

#include "server/LatencyHistogram.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sw {

class MetricsText {
public:
    static constexpr const char* ContentType = "text/plain; version=0.0.4; charset=utf-8";

    void Counter(std::string_view name, std::string_view help, std::uint64_t value);
    void Gauge(std::string_view name, std::string_view help, double value);
    void Histogram(std::string_view name, std::string_view help, const LatencyHistogram& histogram);

    const std::string& Text() const { return text; }

private:
    void Head(std::string_view name, std::string_view help, std::string_view type);
    void Sample(std::string_view name, std::string_view labels, double value);

    std::string text;
};

}  // namespace sw
