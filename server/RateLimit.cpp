#include "server/RateLimit.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace sw {

namespace {

std::optional<double> Number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<RateLimit> RateLimit::Parse(std::string_view text) {
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) {
        const auto count = Number(text);
        return count && *count == 0 ? std::optional<RateLimit>(RateLimit{}) : std::nullopt;
    }
    const auto count = Number(text.substr(0, slash));
    const auto seconds = Number(text.substr(slash + 1));
    if (!count || !seconds || *seconds <= 0) {
        return std::nullopt;
    }
    return Per(*count, *seconds);
}

std::string RateLimit::Text() const {
    if (IsOff()) {
        return "0";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%g/%g", Burst, PerSecond > 0 ? Burst / PerSecond : 0.0);
    return text;
}

}  // namespace sw
