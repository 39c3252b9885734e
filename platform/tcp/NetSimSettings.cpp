#include "platform/tcp/NetSimSettings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

namespace sw {

namespace {

std::optional<double> Number(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || at != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string Trimmed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::uint64_t SplitMix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

}  // namespace

std::string NetSimSettings::Describe() const {
    std::string text = "delay " + Trimmed(DelayMs) + " ms";
    if (JitterMs > 0) text += " ±" + Trimmed(JitterMs);
    text += ", loss " + Trimmed(Loss * 100.0) + "%";
    text += Kbps > 0 ? ", " + Trimmed(Kbps) + " kbit/s" : std::string(", bandwidth unlimited");
    text += ", seed " + std::to_string(Seed);
    return text;
}

NetSimSettings::Parsed NetSimSettings::Parse(std::string_view text) {
    const auto fail = [](std::string why) { return Parsed{std::nullopt, std::move(why)}; };
    if (text.empty()) return fail("empty; expected items such as delay=80,jitter=30,loss=0.02,kbps=256");
    NetSimSettings settings;
    std::set<std::string, std::less<>> seen;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        start = comma + 1;
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos) {
            return fail("'" + std::string(item) + "' is not key=value (keys: delay, jitter, loss, kbps)");
        }
        const std::string_view key = item.substr(0, equals);
        const std::optional<double> value = Number(item.substr(equals + 1));
        struct Field {
            std::string_view Key;
            double* Into;
            double Min, Max;
            bool MinOpen;  // the least value itself is refused
            const char* Unit;
        };
        const Field fields[] = {
            {"delay", &settings.DelayMs, 0, MaxDelayMs, false, "milliseconds, 0 to 10000"},
            {"jitter", &settings.JitterMs, 0, MaxDelayMs, false, "milliseconds, 0 to 10000"},
            {"loss", &settings.Loss, 0, 1, false, "a fraction of the frames, 0 to 1"},
            {"kbps", &settings.Kbps, 0, MaxKbps, true, "kilobits a second, above 0"},
        };
        const Field* field = nullptr;
        for (const Field& f : fields) {
            if (f.Key == key) field = &f;
        }
        if (!field) return fail("unknown key '" + std::string(key) + "' (keys: delay, jitter, loss, kbps)");
        if (!seen.insert(std::string(key)).second) return fail("'" + std::string(key) + "' is given twice");
        if (!value || *value < field->Min || *value > field->Max || (field->MinOpen && *value <= field->Min)) {
            return fail("'" + std::string(item) + "': " + std::string(key) + " is " + field->Unit);
        }
        *field->Into = *value;
        if (comma == text.size()) break;
    }
    return {settings, {}};
}

std::uint64_t NetSimSettings::StreamSeed(std::uint64_t seed, std::uint64_t number) {
    return SplitMix(SplitMix(seed) ^ SplitMix(number + 0x632be59bd9b4e019ULL));
}

}  // namespace sw
