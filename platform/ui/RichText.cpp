// Colour parsing and the rich-text run splitter.
#include "platform/ui/RichText.h"

#include <array>
#include <cctype>
#include <utility>

namespace sw {
namespace {

// Turns colour strings into Color values and splits marked-up text into runs of one colour.
// ParseRichText goes from one '<' to the next with a stack of open colours, and ParseColor decides
// whether an opening tag counts, reading hex digits after '#' or else looking in the name table.
// Append collects the pieces between tags, and StripRichText joins the text of those same runs, so
// painted and plain text agree.
constexpr Color Rgb(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

constexpr std::array<std::pair<std::string_view, Color>, 22> kNamed = {{
    {"aqua", Rgb(0, 255, 255)},        {"black", Rgb(0, 0, 0)},      {"blue", Rgb(0, 0, 255)},
    {"brown", Rgb(165, 42, 42)},       {"cyan", Rgb(0, 255, 255)},   {"darkblue", Rgb(0, 0, 160)},
    {"fuchsia", Rgb(255, 0, 255)},     {"green", Rgb(0, 128, 0)},    {"grey", Rgb(128, 128, 128)},
    {"lightblue", Rgb(173, 216, 230)}, {"lime", Rgb(0, 255, 0)},     {"magenta", Rgb(255, 0, 255)},
    {"maroon", Rgb(128, 0, 0)},        {"navy", Rgb(0, 0, 128)},     {"olive", Rgb(128, 128, 0)},
    {"orange", Rgb(255, 165, 0)},      {"purple", Rgb(128, 0, 128)}, {"red", Rgb(255, 0, 0)},
    {"silver", Rgb(192, 192, 192)},    {"teal", Rgb(0, 128, 128)},   {"white", Rgb(255, 255, 255)},
    {"yellow", Rgb(255, 255, 0)},
}};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a UTF-8
    // byte can be.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Joins text to the last run when the colour is equal, so "a<color=red></color>b" gives one run
// "ab": the empty red piece is dropped and "b" meets "a" in the base colour.
void Append(std::vector<TextRun>& runs, std::string_view text, const Color& color) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().Color == color) {
        runs.back().Text.append(text);
        return;
    }
    runs.push_back(TextRun{std::string(text), color});
}

}  // namespace

std::optional<Color> ParseColor(std::string_view text) {
    // One matching pair of quotes is removed; the size check keeps a lone quote from counting as
    // both ends.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    if (!text.empty() && text[0] == '#') {
        std::string_view hex = text.substr(1);
        std::array<int, 4> channel = {0, 0, 0, 255};
        if (hex.size() == 3 || hex.size() == 4) {
            for (std::size_t i = 0; i < hex.size(); ++i) {
                int d = HexDigit(hex[i]);
                if (d < 0) return std::nullopt;
                // A short digit stands for itself doubled: 8 becomes 8 * 17 = 136, the same as
                // "88". With three digits alpha keeps its preset 255.
                channel[i] = d * 17;
            }
        } else if (hex.size() == 6 || hex.size() == 8) {
            for (std::size_t i = 0; i < hex.size(); i += 2) {
                int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
                if (hi < 0 || lo < 0) return std::nullopt;
                channel[i / 2] = hi * 16 + lo;
            }
        } else {
            return std::nullopt;
        }
        return Color{channel[0] / 255.0f, channel[1] / 255.0f, channel[2] / 255.0f, channel[3] / 255.0f};
    }
    for (const auto& [name, color] : kNamed)
        if (EqualsIgnoreCase(name, text)) return color;
    return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view text, Color base) {
    constexpr std::string_view kOpen = "<color=";
    constexpr std::string_view kClose = "</color>";
    std::vector<TextRun> runs;
    std::vector<Color> stack;
    std::size_t pos = 0, plainFrom = 0;
    auto current = [&] { return stack.empty() ? base : stack.back(); };
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        std::string_view rest = text.substr(pos);
        if (rest.size() >= kClose.size() && EqualsIgnoreCase(rest.substr(0, kClose.size()), kClose) &&
            !stack.empty()) {
            // The text before the tag still belongs to the colour being closed, so it is appended
            // before the pop.
            Append(runs, text.substr(plainFrom, pos - plainFrom), current());
            stack.pop_back();
            pos += kClose.size();
            plainFrom = pos;
            continue;
        }
        if (rest.size() > kOpen.size() && EqualsIgnoreCase(rest.substr(0, kOpen.size()), kOpen)) {
            auto end = rest.find('>');
            if (end != std::string_view::npos) {
                if (auto color = ParseColor(rest.substr(kOpen.size(), end - kOpen.size()))) {
                    Append(runs, text.substr(plainFrom, pos - plainFrom), current());
                    stack.push_back(*color);
                    // The index of '>' counts from the tag's '<', hence an advance from pos: for
                    // "<color=red>" end is 10 and pos moves on by 11.
                    pos += end + 1;
                    plainFrom = pos;
                    continue;
                }
            }
        }
        // Since plainFrom stays put, this '<' goes out with the next piece appended.
        ++pos;  // not a tag we know: it stays in the text
    }
    Append(runs, text.substr(plainFrom), current());
    return runs;
}

std::string StripRichText(std::string_view text) {
    std::string plain;
    // The base colour affects just where runs split, not their joined text, so any colour would do
    // here.
    for (const auto& run : ParseRichText(text, Color::White())) plain += run.Text;
    return plain;
}

}  // namespace sw
