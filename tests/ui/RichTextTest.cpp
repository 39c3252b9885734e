// Rich-text colour tags: the runs a backend paints, and the plain text tests search.
#include <gtest/gtest.h>

#include "platform/ui/RichText.h"

namespace sw {
namespace {

// Compares whole results with exact equality, so text, colour and order of the runs must all
// match. ParseRichText splits a string into coloured runs, StripRichText keeps just the text those
// runs would show, and ParseColor turns a tag's value into an optional colour, empty when it
// cannot be read.
const Color kBase{0.2f, 0.3f, 0.4f, 1.0f};
const Color kRed{1, 0, 0, 1};

TEST(RichText, SplitsColourRuns) {
    struct Case {
        const char* Text;
        std::vector<TextRun> Runs;
    };
    // The last two hex digits are alpha: 0x80 is 128, so the run must carry exactly 128 / 255.
    const Color half{1, 0, 0, 128 / 255.0f};
    const Color blue{0, 0, 1, 1};
    const std::vector<Case> cases = {
        {"plain", {{"plain", kBase}}},
        {"", {}},
        {"你的 <color=red>木材</color>已经出售", {{"你的 ", kBase}, {"木材", kRed}, {"已经出售", kBase}}},
        {"<color=#ff000080>x</color>", {{"x", half}}},
        {"<color=#F00>a</color><COLOR=Red>b</color>", {{"ab", kRed}}},  // equal colours merge
        {"<color=red>a<color=blue>b</color>c</color>d",
         {{"a", kRed}, {"b", blue}, {"c", kRed}, {"d", kBase}}},
        {"<color=red>open to the end", {{"open to the end", kRed}}},
        {"a</color>b", {{"a</color>b", kBase}}},  // nothing open: shown as written
        {"<color=nosuch>x</color>", {{"<color=nosuch>x</color>", kBase}}},
        {"<color=red", {{"<color=red", kBase}}},
        {"1 < 2 <b>", {{"1 < 2 <b>", kBase}}},
        {"<color=\"#00f\">q</color>", {{"q", blue}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseRichText(c.Text, kBase), c.Runs) << c.Text;
}

TEST(RichText, StripKeepsShownText) {
    EXPECT_EQ(StripRichText("你的 <color=red>木材</color>已经出售 获得  <color=red>30</color>金币"),
              "你的 木材已经出售 获得  30金币");
    // Neither tag counts here: the closing one has nothing open and x is no colour, so the text
    // comes back unchanged.
    EXPECT_EQ(StripRichText("a</color><color=x>b"), "a</color><color=x>b");
}

TEST(RichText, ParsesColours) {
    EXPECT_EQ(ParseColor("white"), Color::White());
    EXPECT_EQ(ParseColor("#000000ff"), Color::Black());
    // Five digits fit none of the lengths used above (3, 6 in kind, or 8).
    EXPECT_FALSE(ParseColor("#12345").has_value());
    EXPECT_FALSE(ParseColor("#gg0000").has_value());
    EXPECT_FALSE(ParseColor("").has_value());
}

}  // namespace
}  // namespace sw
