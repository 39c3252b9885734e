#include "server/MetricsText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sw {

namespace {

// Shortest text that reads back as the same double; integers without a fraction.
std::string Number(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0) {
        return std::to_string(static_cast<long long>(value));  // counts read as counts, not 1e+01
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    for (int digits = 1; digits < 17; ++digits) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, value);
        if (std::strtod(shorter, nullptr) == value) {
            return shorter;
        }
    }
    return buffer;
}

}  // namespace

void MetricsText::Head(std::string_view name, std::string_view help, std::string_view type) {
    text.append("# HELP ").append(name).append(" ").append(help).append("\n");
    text.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

void MetricsText::Sample(std::string_view name, std::string_view labels, double value) {
    text.append(name);
    if (!labels.empty()) {
        text.append("{").append(labels).append("}");
    }
    text.append(" ").append(Number(value)).append("\n");
}

void MetricsText::Counter(std::string_view name, std::string_view help, std::uint64_t value) {
    Head(name, help, "counter");
    Sample(name, "", static_cast<double>(value));
}

void MetricsText::Gauge(std::string_view name, std::string_view help, double value) {
    Head(name, help, "gauge");
    Sample(name, "", value);
}

void MetricsText::Histogram(std::string_view name, std::string_view help, const LatencyHistogram& histogram) {
    Head(name, help, "histogram");
    const std::string bucket = std::string(name) + "_bucket";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < histogram.Size(); ++i) {
        cumulative += histogram.InBucket(i);
        Sample(bucket, "le=\"" + Number(histogram.Bound(i)) + "\"", static_cast<double>(cumulative));
    }
    // Read after the buckets, so +Inf is never below the last bucket.
    const std::uint64_t count = std::max(histogram.Count(), cumulative);
    Sample(bucket, "le=\"+Inf\"", static_cast<double>(count));
    Sample(std::string(name) + "_sum", "", histogram.SumSeconds());
    Sample(std::string(name) + "_count", "", static_cast<double>(count));
}

}  // namespace sw
