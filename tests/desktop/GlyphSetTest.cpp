/*
 * Checks which characters a glyph set takes from UTF-8 strings, range lists and a folder of text
 * files, and which font file a locator picks from a directory tree. The string cases run as a
 * table, with a fresh set for each row. The two file tests build a small tree under the temp
 * directory, named by process id so that parallel runs do not collide, and delete it at the end.
 * No state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/desktop/FontLocator.h"
#include "platform/desktop/GlyphSet.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

struct TextCase {
    const char* Name;
    std::string Text;
    // Need not list the whole set: Size catches characters that should not be there.
    std::vector<char32_t> Kept;
    // Distinct characters, so the tag case gives 12: < c o l r = # f 0 > / and 木.
    std::size_t Size;  // characters in the set afterwards
};

TEST(GlyphSet, KeepsEveryValidPlaneZeroCharacterAndSkipsBrokenSequences) {
    const std::vector<TextCase> cases = {
        {"ascii and chinese", "ab你好", {U'a', U'b', U'你', U'好'}, 4},
        {"repeats count once", "好好好", {U'好'}, 1},
        {"rich text tags are plain ascii", "<color=#f00>木</color>", {U'<', U'#', U'木'}, 12},
        {"cut off at the end", "木\xE6\x9C", {U'木'}, 1},
        {"stray continuation byte", "\x80石", {U'石'}, 1},
        {"overlong slash", "\xC0\xAF", {}, 0},
        {"surrogate half", "\xED\xA0\x80", {}, 0},
        {"beyond the 16-bit plane", "\xF0\x9F\x98\x80", {}, 0},
        {"control characters", "\n\t", {}, 0},
    };
    for (const auto& c : cases) {
        GlyphSet set;
        const bool grew = set.AddText(c.Text);
        // The return value tells whether the set grew, so the rows with Size 0 expect false.
        EXPECT_EQ(grew, c.Size > 0) << c.Name;
        EXPECT_EQ(set.Size(), c.Size) << c.Name;
        for (char32_t kept : c.Kept) EXPECT_TRUE(set.Contains(kept)) << c.Name;
        EXPECT_FALSE(set.AddText(c.Text)) << c.Name << ": a second pass adds nothing";
    }
}

TEST(GlyphSet, RangesMergeNeighboursAndEndWithZero) {
    GlyphSet set;
    // Inclusive first-last pairs closed by a 0, the layout ImGui uses for glyph ranges.
    const std::uint16_t base[] = {0x20, 0x7E, 0x4E00, 0x4E02, 0};
    set.AddRanges(base);
    set.AddText("\u4E03\u4E05");  // 七 joins the range before it, 丅 stands alone
    // U+4E04 is absent, so U+4E05 cannot merge and is written as a pair with equal ends.
    EXPECT_EQ(set.Ranges(), (std::vector<std::uint16_t>{0x20, 0x7E, 0x4E00, 0x4E03, 0x4E05, 0x4E05, 0}));
    EXPECT_EQ(GlyphSet().Ranges(), std::vector<std::uint16_t>{0});
}

TEST(GlyphSet, SeedsFromTheContentTextFilesOnly) {
    const fs::path dir = fs::temp_directory_path() / ("glyphs-" + std::to_string(::getpid()));
    fs::create_directories(dir / "Config");
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // folder is read.
    std::ofstream(dir / "Config" / "room_cfg.txtpb") << "Name: \"荒岛\"\n";
    std::ofstream(dir / "UI.json") << R"({"text": "确定"})";
    // These bytes are the UTF-8 form of 雨, so the check for that character fails if the file is
    // ever read.
    std::ofstream(dir / "Config" / "room_cfg") << "\xE9\x9B\xA8";  // binary asset: not read
    GlyphSet set;
    EXPECT_TRUE(set.AddFolderTexts(dir.string()));
    for (char32_t c : {U'荒', U'岛', U'确', U'定'}) EXPECT_TRUE(set.Contains(c));
    EXPECT_FALSE(set.Contains(U'雨'));
    EXPECT_FALSE(set.AddFolderTexts((dir / "missing").string()));
    fs::remove_all(dir);
}

TEST(FontLocator, PrefersTheSetPathThenTheBestCjkFamily) {
    const fs::path root = fs::temp_directory_path() / ("fonts-" + std::to_string(::getpid()));
    fs::create_directories(root / "truetype" / "noto");
    fs::create_directories(root / "truetype" / "wqy");
    // One byte is no font, so the choice cannot depend on parsing the files.
    std::ofstream(root / "truetype" / "noto" / "NotoSansCJK-Regular.ttc") << "x";
    std::ofstream(root / "truetype" / "wqy" / "wqy-microhei.ttc") << "x";
    std::ofstream(root / "DejaVuSans.ttf") << "x";
    std::ofstream(root / "mine.ttf") << "x";

    EXPECT_EQ(FontLocator::FindCjkFont("", root.string()), (root / "truetype/wqy/wqy-microhei.ttc").string());
    EXPECT_EQ(FontLocator::FindCjkFont((root / "mine.ttf").string(), root.string()),
              (root / "mine.ttf").string());
    {
        LogCapture capture;
        EXPECT_EQ(FontLocator::FindCjkFont((root / "gone.ttf").string(), root.string()),
                  (root / "truetype/wqy/wqy-microhei.ttc").string());
        EXPECT_TRUE(capture.Contains("gone.ttf cannot be read"));
    }
    // With the first choice gone, the same search has to fall through to the Noto file.
    fs::remove(root / "truetype" / "wqy" / "wqy-microhei.ttc");
    EXPECT_EQ(FontLocator::FindCjkFont("", root.string()),
              (root / "truetype/noto/NotoSansCJK-Regular.ttc").string());
    EXPECT_EQ(FontLocator::FindCjkFont("", (root / "none").string()), std::nullopt);
    fs::remove_all(root);
}

}  // namespace
}  // namespace sw
