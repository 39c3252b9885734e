#include "platform/desktop/UiPainter.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/desktop/ImGuiLayer.h"

namespace sw {

namespace {

// Where a ray from the centre at `angle` (radians, screen space: y down) leaves the rectangle.
ImVec2 Boundary(ImVec2 centre, float halfW, float halfH, float angle) {
    const float dx = std::cos(angle);
    const float dy = std::sin(angle);
    // A ray parallel to an axis never meets the sides across it, so that distance becomes huge and
    // the other one wins the min below.
    const float sx = std::abs(dx) > 1e-6f ? halfW / std::abs(dx) : 1e30f;
    const float sy = std::abs(dy) > 1e-6f ? halfH / std::abs(dy) : 1e30f;
    // The nearer side is the one hit: for half sizes 50 and 20 at 45 degrees, sx is 70.7 and sy
    // 28.3, giving the point (20, 20) from the centre.
    const float s = std::min(sx, sy);
    return {centre.x + dx * s, centre.y + dy * s};
}

}  // namespace

void UiPainter::Fill(ImDrawList* list, const PaintRect& rect, std::uint32_t color, const FillStyle& fill,
                     const PaintTexture& texture) const {
    const float amount = std::clamp(fill.Amount, 0.0f, 1.0f);
    if (amount <= 0 || rect.W <= 0 || rect.H <= 0 || (color >> IM_COL32_A_SHIFT) == 0) return;
    const ImVec2 uvWhite = ImGui::GetFontTexUvWhitePixel();
    // Texture coordinates of a point of the rectangle.
    const auto uvAt = [&](ImVec2 p) {
        if (!texture.Id) return uvWhite;
        const float fx = (p.x - rect.X) / rect.W;
        const float fy = (p.y - rect.Y) / rect.H;
        return ImVec2(texture.U0 + (texture.U1 - texture.U0) * fx,
                      texture.V0 + (texture.V1 - texture.V0) * fy);
    };
    if (texture.Id) list->PushTextureID(texture.Id);

    if (fill.Method != EPaintFill::Radial360 || amount >= 1.0f) {
        ImVec2 a(rect.X, rect.Y);
        ImVec2 b(rect.X + rect.W, rect.Y + rect.H);
        if (fill.Method == EPaintFill::Horizontal) {
            if (fill.Origin == 1)
                a.x = b.x - rect.W * amount;
            else
                b.x = a.x + rect.W * amount;
        } else if (fill.Method == EPaintFill::Vertical) {
            if (fill.Origin == 1)
                b.y = a.y + rect.H * amount;
            else
                a.y = b.y - rect.H * amount;
        }
        list->PrimReserve(6, 4);
        list->PrimRectUV(a, b, uvAt(a), uvAt(b), color);
    } else {
        // A pie from the origin's edge: a fan from the centre through the boundary points at
        // the sweep's ends and at every corner the sweep passes.
        constexpr float kPi = std::numbers::pi_v<float>;
        const ImVec2 centre(rect.X + rect.W / 2, rect.Y + rect.H / 2);
        const float halfW = rect.W / 2, halfH = rect.H / 2;
        static constexpr float kOriginAngle[] = {kPi / 2, 0, -kPi / 2, kPi};  // bottom, right, top, left
        const float start = kOriginAngle[std::clamp(fill.Origin, 0, 3)];
        const float sweep = 2 * kPi * amount * (fill.Clockwise ? 1.0f : -1.0f);
        std::vector<float> angles = {0.0f, sweep};  // relative to start
        const float cornerAngles[] = {std::atan2(halfH, halfW), std::atan2(halfH, -halfW),
                                      std::atan2(-halfH, -halfW), std::atan2(-halfH, halfW)};
        for (float corner : cornerAngles) {
            float rel = corner - start;
            if (fill.Clockwise) {
                while (rel < 0) rel += 2 * kPi;
                while (rel >= 2 * kPi) rel -= 2 * kPi;
                if (rel > 0 && rel < sweep) angles.push_back(rel);
            } else {
                while (rel > 0) rel -= 2 * kPi;
                while (rel <= -2 * kPi) rel += 2 * kPi;
                if (rel < 0 && rel > sweep) angles.push_back(rel);
            }
        }
        std::sort(angles.begin(), angles.end(),
                  [&](float x, float y) { return fill.Clockwise ? x < y : x > y; });
        const int triangles = static_cast<int>(angles.size()) - 1;
        list->PrimReserve(triangles * 3, triangles * 3);
        for (int i = 0; i < triangles; ++i) {
            const ImVec2 p = Boundary(centre, halfW, halfH, start + angles[i]);
            const ImVec2 q = Boundary(centre, halfW, halfH, start + angles[i + 1]);
            list->PrimVtx(centre, uvAt(centre), color);
            list->PrimVtx(p, uvAt(p), color);
            list->PrimVtx(q, uvAt(q), color);
        }
    }
    if (texture.Id) list->PopTextureID();
}

void UiPainter::Frame(ImDrawList* list, const PaintRect& rect, std::uint32_t color, float thickness) const {
    list->AddRect(ImVec2(rect.X, rect.Y), ImVec2(rect.X + rect.W, rect.Y + rect.H), color, 0.0f, 0,
                  thickness);
}

void UiPainter::Card(ImDrawList* list, const PaintRect& rect, std::uint32_t color, float rounding, std::uint32_t border,
                     float borderWidth, bool shadow) const {
    if (rect.W <= 0 || rect.H <= 0) return;
    const ImVec2 a(rect.X, rect.Y);
    const ImVec2 b(rect.X + rect.W, rect.Y + rect.H);
    const float radius = std::min(rounding, std::min(rect.W, rect.H) / 2);
    if (shadow) {
        // Four widening layers of faint black, a few points down: soft enough on any backdrop.
        const float drop = std::max(2.0f, rounding * 0.35f);
        for (int k = 4; k >= 1; --k) {
            const float grow = static_cast<float>(k) * drop * 0.5f;
            list->AddRectFilled(ImVec2(a.x - grow, a.y - grow + drop), ImVec2(b.x + grow, b.y + grow + drop),
                                IM_COL32(0, 0, 0, 18), radius + grow);
        }
    }
    list->AddRectFilled(a, b, color, radius);
    if ((border >> IM_COL32_A_SHIFT) != 0 && borderWidth > 0)
        list->AddRect(a, b, border, radius, 0, borderWidth);
}

void UiPainter::RequestGlyphs(const std::vector<PaintRun>& runs) const {
    for (const PaintRun& run : runs) layer.RequestGlyphs(run.Text);
}

std::vector<UiPainter::Line> UiPainter::Layout(const std::vector<PaintRun>& runs, const TextStyle& style,
                                               float width) const {
    // The result has at least one line even for empty text, so callers may read the first line
    // unchecked.
    std::vector<Line> lines(1);
    const ImFont* font = layer.Font();
    if (!font) return lines;
    const float scale = style.Size / font->FontSize;
    const bool wrap = style.Wrap && width > 0;
    for (const PaintRun& run : runs) {
        const char* text = run.Text.data();
        const char* end = text + run.Text.size();
        while (text < end) {
            unsigned int c = 0;
            const int used = ImTextCharFromUtf8(&c, text, end);
            // Stepping at least one byte guarantees that the loop ends.
            text += used > 0 ? used : 1;
            if (c == '\r' || c == 0) continue;
            if (c == '\n') {
                lines.emplace_back();
                continue;
            }
            const ImWchar glyph = c < 0x10000 ? static_cast<ImWchar>(c) : static_cast<ImWchar>(0xFFFD);
            const float advance = font->GetCharAdvance(glyph) * scale;
            Line* line = &lines.back();
            // The test for an empty line lets a glyph wider than the limit stay on its line
            // instead of leaving a blank one before it.
            if (wrap && !line->Glyphs.empty() && line->Width + advance > width) {
                if (c == ' ') {  // the break falls on a space: it disappears
                    lines.emplace_back();
                    continue;
                }
                // Break after the line's last space when there is one, so a Latin word
                // moves whole; CJK texts break between any two characters.
                Line next;
                // For "ab cd" the search stops at 3, just after the space: "cd" moves to the next
                // line and "ab" stays. A space at index 0 does not count, as breaking there would
                // leave an empty line.
                std::size_t space = line->Glyphs.size();
                while (space > 1 && line->Glyphs[space - 1].Char != ' ') --space;
                if (space > 1) {
                    const std::size_t cut = space;  // first glyph after the space
                    const float shift = cut < line->Glyphs.size() ? line->Glyphs[cut].X : line->Width;
                    for (std::size_t k = cut; k < line->Glyphs.size(); ++k) {
                        const Glyph& g = line->Glyphs[k];
                        next.Glyphs.push_back({g.Char, g.X - shift, g.Color});
                    }
                    next.Width = line->Width - shift;
                    // The width ends where the space began, so the dropped space does not shift
                    // centred or right-aligned text.
                    line->Width = line->Glyphs[cut - 1].X;
                    line->Glyphs.resize(cut - 1);
                }
                lines.push_back(std::move(next));
                // The push may reallocate the vector, so the old pointer must not be used any
                // more.
                line = &lines.back();
            }
            if (c == ' ' && line->Glyphs.empty() && lines.size() > 1 && wrap) continue;
            line->Glyphs.push_back({static_cast<char32_t>(glyph), line->Width, run.Color});
            line->Width += advance;
        }
    }
    return lines;
}

void UiPainter::Text(ImDrawList* list, const PaintRect& rect, const std::vector<PaintRun>& runs,
                     const TextStyle& style) const {
    const ImFont* font = layer.Font();
    if (!font || style.Size <= 0) return;
    std::vector<Line> lines = Layout(runs, style, style.Ellipsis ? 0.0f : rect.W);
    if (style.Ellipsis && !lines.empty()) {
        // One line: the glyphs that fit with the ellipsis after them.
        lines.resize(1);
        Line& line = lines.front();
        if (line.Width > rect.W + 0.5f) {
            const float scale = style.Size / font->FontSize;
            const float dots = font->GetCharAdvance(static_cast<ImWchar>(0x2026)) * scale;
            const auto end = [&](const Glyph& g) {
                return g.X + font->GetCharAdvance(static_cast<ImWchar>(g.Char)) * scale;
            };
            const std::uint32_t color = line.Glyphs.empty() ? 0xFFFFFFFF : line.Glyphs.front().Color;
            while (!line.Glyphs.empty() && end(line.Glyphs.back()) + dots > rect.W) line.Glyphs.pop_back();
            const float x = line.Glyphs.empty() ? 0.0f : end(line.Glyphs.back());
            line.Glyphs.push_back({0x2026, x, line.Glyphs.empty() ? color : line.Glyphs.back().Color});
            line.Width = x + dots;
        }
    }
    const float lineHeight = LineHeight(style.Size);
    const float total = lineHeight * static_cast<float>(lines.size());
    float y = rect.Y;
    if (style.Vertical == EPaintAlign::Center) y += (rect.H - total) / 2;
    if (style.Vertical == EPaintAlign::End) y += rect.H - total;
    for (const Line& line : lines) {
        float x = rect.X;
        if (style.Horizontal == EPaintAlign::Center) x += (rect.W - line.Width) / 2;
        if (style.Horizontal == EPaintAlign::End) x += rect.W - line.Width;
        const float top = y + (lineHeight - style.Size) / 2;
        for (const Glyph& g : line.Glyphs) {
            if (g.Char == ' ' || (g.Color >> IM_COL32_A_SHIFT) == 0) continue;
            font->RenderChar(list, style.Size, ImVec2(std::floor(x + g.X), std::floor(top)), g.Color,
                             static_cast<ImWchar>(g.Char));
        }
        y += lineHeight;
    }
}

}  // namespace sw
