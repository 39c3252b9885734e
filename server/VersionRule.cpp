/*
 * Turns dotted version text into a list of numbers and compares two such lists from the left,
 * refusing when either text does not parse.
 */
#include "server/VersionRule.h"

#include <algorithm>
#include <charconv>

namespace sw {

std::optional<std::vector<unsigned long>> VersionRule::Parse(std::string_view version) {
    // A bound on the parts keeps a hostile version text from costing more than a glance.
    static constexpr std::size_t MaxParts = 8;
    std::vector<unsigned long> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = version.find('.', start);
        const std::string_view part =
            version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty part covers empty text, "1..2" and a trailing dot. Nine digits, at most
        // 999999999, fit even a 32-bit unsigned long.
        if (part.empty() || part.size() > 9 || parts.size() == MaxParts) {
            return std::nullopt;
        }
        unsigned long value = 0;
        const auto [end, err] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops at the first character that is no digit, so "1a" ends early and is
        // refused.
        if (err != std::errc() || end != part.data() + part.size()) {
            return std::nullopt;
        }
        parts.push_back(value);
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

bool VersionRule::AtLeast(std::string_view version, std::string_view minimum) {
    const auto have = Parse(version);
    const auto need = Parse(minimum);
    if (!have || !need) {
        return false;
    }
    // "1.2" passes against "1.2.0", its third part read as 0; "1.10" beats "1.9" because 10 > 9.
    const std::size_t count = std::max(have->size(), need->size());
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned long a = i < have->size() ? (*have)[i] : 0;
        const unsigned long b = i < need->size() ? (*need)[i] : 0;
        if (a != b) {
            return a > b;
        }
    }
    return true;
}

}  // namespace sw
