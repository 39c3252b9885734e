// How large a text is painted and how much room it takes, without a font loaded: the sizes the
// painter draws at (a text's FontSize times its layer's scale, never below MinPixelSize) and the
// lines it breaks into. Widths come from the advance table of the UI's font (WenQuanYi Micro
// Hei, the desktop's first choice), so the driver and tests can tell whether a text fits its
// rectangle as the window paints it.
#pragma once

#include <string_view>
#include <vector>

namespace sw {

namespace TextMetrics {

// No text is painted smaller than this many pixels, however small its layer's scale.
constexpr float MinPixelSize = 14.0f;
// The painter's line height for a pixel size.
constexpr float LineFactor = 1.2f;

float PixelSize(float fontSize, float scale);

// Advance of one character at pixel size `size`.
float Advance(char32_t c, float size);

struct Measured {
    float Width = 0;   // the widest line
    float Height = 0;  // lines times the line height
    int Lines = 1;
};

// The lines `text` (markup already removed) breaks into at `size` within `width` when wrapping
// (at the last space of a line for Latin words, between any two CJK characters), as the painter
// breaks them.
Measured Measure(std::string_view text, float size, float width, bool wrap);

// The longest start of `text` that fits `width` at `size` with "…" after it, or `text` itself
// when it fits: what a one-line text that ends with an ellipsis shows.
std::string_view FitWithEllipsis(std::string_view text, float size, float width, bool& cut);

// UTF-8 to code points (a bad byte reads as U+FFFD).
std::vector<char32_t> Decode(std::string_view text);

}  // namespace TextMetrics
}  // namespace sw
