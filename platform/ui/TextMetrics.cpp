// Text sizes and line breaking from the UI font's advance table.
#include "platform/ui/TextMetrics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace sw::TextMetrics {
namespace {

// Advances of the printable ASCII characters (space to '~') in thousandths of the pixel height,
// read from WenQuanYi Micro Hei with stb_truetype's pixel-height scale (what ImGui bakes with).
constexpr std::array<std::uint16_t, 95> kAsciiAdvance = {
    222, 229, 343, 551, 470, 704, 599, 193, 257, 257, 470, 470, 213, 274, 229, 318, 470, 470, 470,
    470, 470, 470, 470, 470, 470, 470, 229, 229, 470, 470, 470, 363, 739, 519, 530, 514, 584, 450,
    419, 589, 598, 289, 231, 494, 419, 742, 622, 633, 491, 632, 503, 443, 443, 596, 484, 754, 466,
    449, 460, 259, 318, 259, 454, 351, 492, 453, 500, 395, 500, 456, 281, 442, 502, 221, 221, 423,
    221, 764, 502, 492, 500, 500, 340, 385, 289, 502, 409, 636, 426, 417, 376, 302, 470, 302, 470};
// CJK ideographs, full-width forms and punctuation, "…": one em, 0.853 of the pixel height.
constexpr float kWideAdvance = 0.853f;
constexpr char32_t kEllipsis = 0x2026;
// The desktop bakes its font atlas at 32 pixels (ImGuiLayer) and keeps whole-pixel advances.
constexpr float kBakeSize = 32;

}  // namespace

float PixelSize(float fontSize, float scale) {
    return std::max(fontSize * scale, MinPixelSize);
}

float Advance(char32_t c, float size) {
    float em = kWideAdvance;
    if (c >= 0x20 && c < 0x7F) em = static_cast<float>(kAsciiAdvance[c - 0x20]) / 1000.0f;
    if (c == 0xD7) em = 0.47f;  // "×"
    // The atlas is baked at kBakeSize pixels with whole-pixel advances, then scaled to `size`.
    return std::round(em * kBakeSize) / kBakeSize * size;
}

std::vector<char32_t> Decode(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

Measured Measure(std::string_view text, float size, float width, bool wrap) {
    wrap = wrap && width > 0;
    // Each line as its glyphs' advances and characters, broken the painter's way.
    struct Line {
        std::vector<char32_t> Chars;
        std::vector<float> X;
        float Width = 0;
    };
    std::vector<Line> lines(1);
    for (char32_t c : Decode(text)) {
        if (c == '\r' || c == 0) continue;
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        const float advance = Advance(c, size);
        Line* line = &lines.back();
        if (wrap && !line->Chars.empty() && line->Width + advance > width) {
            if (c == ' ') {
                lines.emplace_back();
                continue;
            }
            Line next;
            std::size_t space = line->Chars.size();
            while (space > 1 && line->Chars[space - 1] != ' ') --space;
            if (space > 1) {
                const float shift = space < line->Chars.size() ? line->X[space] : line->Width;
                for (std::size_t k = space; k < line->Chars.size(); ++k) {
                    next.Chars.push_back(line->Chars[k]);
                    next.X.push_back(line->X[k] - shift);
                }
                next.Width = line->Width - shift;
                line->Width = line->X[space - 1];
                line->Chars.resize(space - 1);
                line->X.resize(space - 1);
            }
            lines.push_back(std::move(next));
            line = &lines.back();
        }
        if (c == ' ' && line->Chars.empty() && lines.size() > 1 && wrap) continue;
        line->Chars.push_back(c);
        line->X.push_back(line->Width);
        line->Width += advance;
    }
    Measured m;
    m.Lines = static_cast<int>(lines.size());
    for (const Line& line : lines) m.Width = std::max(m.Width, line.Width);
    m.Height = static_cast<float>(m.Lines) * size * LineFactor;
    return m;
}

std::string_view FitWithEllipsis(std::string_view text, float size, float width, bool& cut) {
    cut = false;
    const std::vector<char32_t> chars = Decode(text);
    float total = 0;
    for (char32_t c : chars) total += Advance(c, size);
    if (total <= width) return text;
    cut = true;
    const float room = width - Advance(kEllipsis, size);
    float used = 0;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
        const std::vector<char32_t> one = Decode(text.substr(i, length));
        const float advance = one.empty() ? 0 : Advance(one[0], size);
        if (used + advance > room) break;
        used += advance;
        i += length;
        bytes = i;
    }
    return text.substr(0, bytes);
}

}  // namespace sw::TextMetrics
