// Drawing primitives of the UI pass, on an ImGui draw list in screen points (y down):
// rectangles filled part-way (horizontal, vertical or radial, as images with a fill amount
// are), and rich texts laid out in a rectangle (colour runs, alignment, wrapping at the
// rectangle's width). Knows nothing of the UI tree; the UI pass turns elements into calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ImDrawList;

namespace sw {

class ImGuiLayer;

struct PaintRect {
    float X = 0, Y = 0, W = 0, H = 0;  // top-left corner and size, points
};

enum class EPaintFill { Horizontal, Vertical, Radial360 };

struct FillStyle {
    EPaintFill Method = EPaintFill::Horizontal;
    float Amount = 1.0f;    // 0..1 of the rectangle shown
    int Origin = 0;         // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
                            // Radial360: 0 bottom, 1 right, 2 top, 3 left
    bool Clockwise = true;  // Radial360 only
};

struct PaintTexture {
    void* Id = nullptr;  // an ImGui texture id; none paints the plain colour
    float U0 = 0, V0 = 0, U1 = 1, V1 = 1;
};

struct PaintRun {
    std::string Text;
    std::uint32_t Color = 0xFFFFFFFF;  // ImGui's packed colour (IM_COL32)
};

enum class EPaintAlign { Begin, Center, End };  // left/top, middle, right/bottom

struct TextStyle {
    float Size = 24.0f;  // points
    EPaintAlign Horizontal = EPaintAlign::Begin;
    EPaintAlign Vertical = EPaintAlign::Center;
    bool Wrap = true;  // break lines at the rectangle's width (at a space when there is one)
    bool Ellipsis = false;  // one line; what does not fit is cut and ends with "…"
};

class UiPainter {
public:
    explicit UiPainter(ImGuiLayer& layer) : layer(layer) {}

    // The part of `rect` that `fill` shows, in `color`, textured when `texture` has an id.
    void Fill(ImDrawList* list, const PaintRect& rect, std::uint32_t color, const FillStyle& fill = {},
              const PaintTexture& texture = {}) const;
    void Frame(ImDrawList* list, const PaintRect& rect, std::uint32_t color, float thickness = 1.0f) const;
    // A rounded rect in `color` with a border (none when `border` is clear) and, when `shadow`,
    // a soft shadow a little below it; sizes in points.
    void Card(ImDrawList* list, const PaintRect& rect, std::uint32_t color, float rounding, std::uint32_t border,
              float borderWidth, bool shadow) const;

    // Asks the font atlas for the runs' characters (before the frame that paints them).
    void RequestGlyphs(const std::vector<PaintRun>& runs) const;
    void Text(ImDrawList* list, const PaintRect& rect, const std::vector<PaintRun>& runs,
              const TextStyle& style) const;

    struct Glyph {
        char32_t Char;
        float X;  // advance position from the line's start
        std::uint32_t Color;
    };
    struct Line {
        std::vector<Glyph> Glyphs;
        float Width = 0;
    };
    // The lines `runs` break into at `style.Size` within `width` (no limit when not wrapping).
    std::vector<Line> Layout(const std::vector<PaintRun>& runs, const TextStyle& style, float width) const;
    float LineHeight(float size) const { return size * 1.2f; }

private:
    ImGuiLayer& layer;
};

}  // namespace sw
