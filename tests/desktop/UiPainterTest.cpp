// The UI pass's drawing primitives, checked on the pixels they leave.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "platform/desktop/UiPainter.h"
#include "platform/ui/TextMetrics.h"
#include "tests/desktop/DesktopFixture.h"
#include "tests/desktop/PixelStats.h"

namespace sw {
namespace {

using UiPainterTest = test::WindowFixture;

constexpr std::uint32_t kRed = IM_COL32(255, 0, 0, 255);
// Screenshot pixels carry red in the top byte and alpha in the lowest, while ImGui's default
// packing is the reverse. Opaque red reads the same both ways; another colour would need its bytes
// swapped before such a comparison.
constexpr std::uint32_t kRedPixel = 0xFF0000FF;
constexpr std::uint32_t kWhite = IM_COL32(255, 255, 255, 255);

TEST_F(UiPainterTest, FillsTheShownPartOfARectangle) {
    struct Case {
        const char* Name;
        FillStyle Fill;
        std::vector<std::pair<float, float>> Inked, Empty;  // fractions of the cell
    };
    // Probe points sit well inside the halves and quadrants, away from the cut lines.
    const std::vector<Case> cases = {
        {"horizontal half from the left",
         {EPaintFill::Horizontal, 0.5f, 0},
         {{0.25f, 0.5f}},
         {{0.75f, 0.5f}}},
        {"horizontal quarter from the right",
         {EPaintFill::Horizontal, 0.25f, 1},
         {{0.9f, 0.5f}},
         {{0.6f, 0.5f}}},
        {"vertical half from the bottom", {EPaintFill::Vertical, 0.5f, 0}, {{0.5f, 0.75f}}, {{0.5f, 0.25f}}},
        {"radial quarter clockwise from the top",
         {EPaintFill::Radial360, 0.25f, 2, true},
         {{0.75f, 0.25f}},
         {{0.25f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}}},
        {"radial three quarters anticlockwise from the top",
         {EPaintFill::Radial360, 0.75f, 2, false},
         {{0.25f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}},
         {{0.75f, 0.25f}}},
        {"radial fill of zero shows nothing", {EPaintFill::Radial360, 0.0f, 2, true}, {}, {{0.5f, 0.5f}}},
        {"full fill shows all corners",
         {EPaintFill::Radial360, 1.0f, 0, true},
         {{0.02f, 0.02f}, {0.98f, 0.98f}},
         {}},
    };
    UiPainter painter(*layer);
    const auto cell = [](std::size_t i) {
        // NOLINTNEXTLINE(bugprone-integer-division): three cells a row; the whole quotient is the row.
        return PaintRect{10.0f + 210.0f * static_cast<float>(i % 3), 10.0f + 115.0f * static_cast<float>(i / 3), 200, 100};
    };
    Screenshot shot = RenderFrames([&] {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            painter.Fill(ImGui::GetForegroundDrawList(), cell(i), kRed, cases[i].Fill);
        }
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PaintRect r = cell(i);
        const auto at = [&](std::pair<float, float> f) {
            return shot.Pixel(static_cast<int>(r.X + r.W * f.first), static_cast<int>(r.Y + r.H * f.second));
        };
        for (auto f : cases[i].Inked)
            EXPECT_EQ(at(f), kRedPixel) << cases[i].Name << " at " << f.first << "," << f.second;
        for (auto f : cases[i].Empty)
            EXPECT_EQ(at(f), test::kBackground) << cases[i].Name << " at " << f.first << "," << f.second;
    }
    test::KeepShot(shot, "fills");
}

TEST_F(UiPainterTest, TextRunsKeepTheirColoursAndAlignment) {
    UiPainter painter(*layer);
    const std::vector<PaintRun> runs = {{"出售获得", kRed}, {"金币", kWhite}};
    painter.RequestGlyphs(runs);
    const PaintRect rect{100, 100, 440, 80};
    Screenshot shot = RenderFrames([&] {
        painter.Text(ImGui::GetForegroundDrawList(), rect, runs,
                     {40.0f, EPaintAlign::Center, EPaintAlign::Center});
    });
    test::KeepShot(shot, "text-runs");
    const test::InkBox ink = test::FindInk(shot, test::kBackground);
    // Six glyphs as wide as their advances, centred in the rectangle both ways.
    const float width = painter.Layout(runs, {40.0f}, 0)[0].Width;
    ASSERT_GT(width, 150);
    EXPECT_NEAR(ink.W, width, 6);
    EXPECT_NEAR(ink.X + ink.W / 2.0, rect.X + rect.W / 2, 4.0);
    EXPECT_NEAR(ink.Y + ink.H / 2.0, rect.Y + rect.H / 2, 6.0);
    // Anti-aliased edges blend into the background (0x336699): a red glyph's pixels have
    // more red than blue, a white glyph's are lighter than the background in green and blue.
    const int split = ink.X + ink.W * 4 / 6;
    const auto count = [&](int x0, int x1, bool red) {
        int n = 0;
        for (int y = ink.Y; y < ink.Y + ink.H; ++y) {
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t p = shot.Pixel(x, y);
                const int r = p >> 24, g = (p >> 16) & 0xFF, b = (p >> 8) & 0xFF;
                n += red ? r > b + 40 : (g > 0x80 && b > 0xB0);
            }
        }
        return n;
    };
    EXPECT_GT(count(ink.X, split - 2, true), 100);
    EXPECT_EQ(count(ink.X, split - 2, false), 0);
    EXPECT_GT(count(split + 2, ink.X + ink.W, false), 100);
    EXPECT_EQ(count(split + 2, ink.X + ink.W, true), 0);
}

TEST_F(UiPainterTest, LinesBreakAtTheWidthAtSpacesOrBetweenCjkCharacters) {
    UiPainter painter(*layer);
    const float size = 20.0f;
    layer->RequestGlyphs("木石水果肉虫土");
    RenderFrames([] {}, 1);  // builds the atlas with those glyphs
    // The advance is stored for the size the font was loaded at, so it is scaled to the 20 units
    // used here. This needs the frame above: before the atlas is built, the font has no advance
    // for the character.
    const float cjk = layer->Font()->GetCharAdvance(0x6728) * size / layer->Font()->FontSize;  // 木
    const auto lines = [&](const std::string& text, float width, bool wrap = true) {
        std::vector<std::string> out;
        TextStyle style{size, EPaintAlign::Begin, EPaintAlign::Begin, wrap};
        for (const auto& line : painter.Layout({{text, kWhite}}, style, width)) {
            // The line's text is rebuilt from its laid-out glyphs, so a character dropped at a
            // break is missing from the result too.
            std::string s;
            for (const auto& g : line.Glyphs) {
                // Up to four UTF-8 bytes and the terminating zero.
                char buf[5] = {};
                ImTextCharToUtf8(buf, static_cast<unsigned>(g.Char));
                s += buf;
            }
            out.push_back(s);
        }
        return out;
    };
    using V = std::vector<std::string>;
    // Three characters fit in 3.5 widths and a fourth does not, so seven split into 3, 3 and 1.
    EXPECT_EQ(lines("木石水果肉虫土", cjk * 3.5f), (V{"木石水", "果肉虫", "土"}));
    EXPECT_EQ(lines("木石水果肉虫土", cjk * 3.5f, false), (V{"木石水果肉虫土"}));
    // The width is ample, so only the newline can cause the break.
    EXPECT_EQ(lines("木石\n水", 1000), (V{"木石", "水"}));
    const float twoWords = painter.Layout({{"hello world", kWhite}}, {size}, 0)[0].Width;
    // One unit to spare keeps both words together, and the space at the break appears on neither
    // line.
    EXPECT_EQ(lines("hello world again", twoWords + 1), (V{"hello world", "again"}));
    // One unit too few moves the whole second word down instead of splitting it.
    EXPECT_EQ(lines("hello world again", twoWords - 1)[0], "hello");
    // A word longer than the width breaks between letters.
    EXPECT_EQ(lines("abcdefgh", twoWords * 0.5f).size(), 2u);
}

// The driver tells whether a text fits from TextMetrics, without a font: its widths must be the
// ones the painter lays out with the real font, and a text ending in "…" must keep to its rect.
TEST_F(UiPainterTest, MeasuredWidthsAreThePaintedOnesAndAnEllipsisKeepsToTheRect) {
    UiPainter painter(*layer);
    const char* samples[] = {"石斧 × 1 | 价格 30 | 卖家 系统", "FPS:59.74346", "看布局的人", "100 / 100", "Shorewild…"};
    for (const char* text : samples) layer->RequestGlyphs(text);
    RenderFrames([] {}, 1);
    for (const char* text : samples) {
        const float painted = painter.Layout({{text, kWhite}}, {24.0f}, 0)[0].Width;
        EXPECT_NEAR(TextMetrics::Measure(text, 24, 0, false).Width, painted, 0.5f) << text;
    }

    const std::vector<PaintRun> runs = {{"海风吹过了岛屿的每一个角落", kWhite}};
    painter.RequestGlyphs(runs);
    const PaintRect rect{100, 100, 150, 40};
    TextStyle style{24.0f, EPaintAlign::Center, EPaintAlign::Center};
    style.Ellipsis = true;
    Screenshot shot = RenderFrames([&] { painter.Text(ImGui::GetForegroundDrawList(), rect, runs, style); });
    test::KeepShot(shot, "text-ellipsis");
    const test::InkBox ink = test::FindInk(shot, test::kBackground);
    EXPECT_GE(ink.X, rect.X - 1);
    EXPECT_LE(ink.X + ink.W, rect.X + rect.W + 1);
    EXPECT_LE(ink.H, 30) << "one line";
    EXPECT_GT(ink.W, 100) << "as much of the name as fits, then the dots";
}

}  // namespace
}  // namespace sw
