// The rules the front-end screens apply to text and to the loading bar, case by case.
#include "frontend/Loading.h"
#include "frontend/Register.h"
#include "frontend/TextLength.h"
#include "frontend/UIMailItem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sw {
namespace {

TEST(Utf16Length, CountsCodeUnitsAndRefusesBrokenUtf8) {
    struct Case {
        const char* Name;
        std::string Text;
        std::optional<std::size_t> Units;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"ascii", "abc", 3},
        {"two-byte", "\xC3\xA9", 1},                  // é
        {"chinese", "名字", 2},
        {"outside the basic plane", "\xF0\x9F\x98\x80", 2},  // one emoji, a surrogate pair
        {"stray continuation byte", "a\x80", std::nullopt},
        {"truncated sequence", "\xE5\x90", std::nullopt},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"invalid lead byte", "\xFF", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf16Length(c.Text), c.Units) << c.Name;
}

TEST(CutForLabel, KeepsShortTextAndCutsLongTextOnCharacterBoundaries) {
    const struct {
        std::string In;
        std::size_t Max;
        std::string Out;
    } cases[] = {
        {"阿强", 10, "阿强"},
        {"一二三四五六七八九十", 10, "一二三四五六七八九十"},
        {"一二三四五六七八九十壹", 10, "一二三四五六七八九..."},
        {std::string(1000, 'a'), 10, "aaaaaaaaa..."},
        {"ab\xff\xfe", 10, "ab??"},            // broken bytes shown as '?'
        {"\xe4\xb8", 10, "??"},                // a truncated character
        {"😀😀😀", 2, "😀..."},                   // four-byte characters stay whole
        {"", 10, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CutForLabel(c.In, c.Max), c.Out) << c.In;
}

TEST(RegisterNamePrompt, RefusesOutsideTwoToEightUnits) {
    const std::optional<std::string_view> ok;
    struct Case {
        std::string Name;
        std::optional<std::string_view> Prompt;
    };
    const Case cases[] = {
        {"", Register::TooShortPrompt},
        {"a", Register::TooShortPrompt},
        {"ab", ok},
        {"abcdefgh", ok},
        {"abcdefghi", Register::TooLongPrompt},
        {"一二三四五六七八", ok},
        {"一二三四五六七八九", Register::TooLongPrompt},
        {"\xF0\x9F\x98\x80", ok},                          // one emoji counts two
        {"abcdefg\xF0\x9F\x98\x80", Register::TooLongPrompt},  // 7 + 2 = 9 units
        {"ab\xFF", Register::TooShortPrompt},                // not UTF-8: refused, never sent
    };
    for (const Case& c : cases) EXPECT_EQ(Register::NamePrompt(c.Name), c.Prompt) << "name: " << c.Name;
}

TEST(LoadingBar, MovesByFrameTimeOnlyWhileBehindTheLoadOrOnceReady) {
    struct Case {
        double Bar;
        float Progress;
        double Expected;
    };
    const Case cases[] = {
        {0.5, 0.5f, 0.5},    // level with the load: holds
        {0.6, 0.5f, 0.6},    // ahead of the load: holds
        {0.4, 0.5f, 0.5},    // behind: one frame's time
        {0.0, 0.0f, 0.0},    // nothing loaded yet
        {0.95, 0.9f, 1.05},  // ready (held at 0.9): keeps going past the load
        {0.2, 0.9f, 0.3},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Loading::AdvanceBar(c.Bar, c.Progress, 0.1), c.Expected, 1e-9)
            << "bar " << c.Bar << " progress " << c.Progress;
    }
}

TEST(UIMailItemText, FillsNameAndEarnInRed) {
    EXPECT_EQ(UIMailItem::FormatText("浆果", 30),
              "你的 <color=red>浆果</color>已经出售 获得  <color=red>30</color>金币");
    // A name that looks like a slot is shown as it is.
    EXPECT_EQ(UIMailItem::FormatText("{1}", 5), "你的 <color=red>{1}</color>已经出售 获得  <color=red>5</color>金币");
}

}  // namespace
}  // namespace sw
