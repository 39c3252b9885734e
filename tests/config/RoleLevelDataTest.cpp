// Level lookups by online time and the zombie records of the role table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "config/RoleLevelData.h"
#include "tests/config/TableFixture.h"

namespace sw {
namespace {

// Returns a default holder when the table is refused. The test has failed by then, and lookups in
// that holder give null, which the callers assert against.
RoleLevelData Load(const std::string& text) {
    std::string error;
    auto data = RoleLevelData::FromBytes(test::Encode<pbcfg::RoleCfg>(text), error);
    EXPECT_TRUE(data.has_value()) << error;
    return data ? std::move(*data) : RoleLevelData();
}

// Ranges are in minutes, while GetCfg takes seconds, so the borders lie at 1800 and 5400. Zombie
// level 2 is left out on purpose, to give GetZombieCfg a level it cannot find.
const char* kThreeLevels =
    "LevelCfg { Level: 1 OnlineMinute: 0  MaxOnlineMinute: 30  MaxBlood: 100 } "
    "LevelCfg { Level: 2 OnlineMinute: 30 MaxOnlineMinute: 90  MaxBlood: 120 } "
    "LevelCfg { Level: 3 OnlineMinute: 90 MaxOnlineMinute: 999 MaxBlood: 140 } "
    "ZombieLevelCfgs { Level: 1 MaxBlood: 150 } ZombieLevelCfgs { Level: 3 MaxBlood: 210 } "
    "HumanAttackCD: 1 ZombieMaxSpeed: 9";

struct LevelCase {
    const char* name;
    const char* table;
    float onlineSeconds;
    int level;
    float maxBlood;  // tells apart records of one level
};

class LevelLookup : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelLookup, PicksTheRecord) {
    const LevelCase& c = GetParam();
    RoleLevelData data = Load(c.table);
    // The first listed record with start <= time < end wins. When none matches, the highest level
    // is returned, and the first listed among equals. With kThreeLevels 1799 s is just under 30
    // minutes and gives level 1, while 1800 s is exactly 30 and gives level 2.
    const pbcfg::RoleLevelCfg* cfg = data.GetCfg(c.onlineSeconds);
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->level(), c.level);
    EXPECT_FLOAT_EQ(cfg->maxblood(), c.maxBlood);
}

// Starts above 0 and leaves 20 to 40 uncovered. Minute 0 and minute 30 both match no range and
// fall back to level 2.
const char* kGap =
    "LevelCfg { Level: 1 OnlineMinute: 10 MaxOnlineMinute: 20 MaxBlood: 1 } "
    "LevelCfg { Level: 2 OnlineMinute: 40 MaxOnlineMinute: 50 MaxBlood: 2 }";
// Level 2 appears twice, and only MaxBlood, 21 or 22, shows which record came back.
const char* kEqualHighest =
    "LevelCfg { Level: 2 OnlineMinute: 0 MaxOnlineMinute: 10 MaxBlood: 21 } "
    "LevelCfg { Level: 1 OnlineMinute: 10 MaxOnlineMinute: 20 MaxBlood: 11 } "
    "LevelCfg { Level: 2 OnlineMinute: 20 MaxOnlineMinute: 30 MaxBlood: 22 }";
// The highest level comes first, so a fallback that simply took the last record would return 100
// and not 140.
const char* kDescending =
    "LevelCfg { Level: 3 OnlineMinute: 90 MaxOnlineMinute: 999 MaxBlood: 140 } "
    "LevelCfg { Level: 2 OnlineMinute: 30 MaxOnlineMinute: 90  MaxBlood: 120 } "
    "LevelCfg { Level: 1 OnlineMinute: 0  MaxOnlineMinute: 30  MaxBlood: 100 }";
// Minute 10 lies in both ranges. The level 5 record is listed first and wins although the other
// range is narrower.
const char* kOverlap =
    "LevelCfg { Level: 5 OnlineMinute: 0 MaxOnlineMinute: 60 MaxBlood: 5 } "
    "LevelCfg { Level: 1 OnlineMinute: 0 MaxOnlineMinute: 30 MaxBlood: 1 }";

// Three kinds of input reach the fallback: times outside every range, a negative time, and NaN,
// which compares false with any bound. Minute 1000 is past the last end, 999.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelLookup,
    ::testing::Values(LevelCase{"Zero", kThreeLevels, 0, 1, 100},
                      LevelCase{"JustBelowHalfHour", kThreeLevels, 1799, 1, 100},
                      LevelCase{"LowerBoundInclusive", kThreeLevels, 1800, 2, 120},
                      LevelCase{"NinetyMinutes", kThreeLevels, 5400, 3, 140},
                      LevelCase{"BeyondLastRangeFallsBack", kThreeLevels, 1000 * 60, 3, 140},
                      LevelCase{"InAGapFallsBack", kGap, 30 * 60, 2, 2},
                      LevelCase{"BelowFirstRangeFallsBack", kGap, 0, 2, 2},
                      LevelCase{"NegativeFallsBack", kThreeLevels, -5, 3, 140},
                      LevelCase{"NotANumberFallsBack", kThreeLevels, std::nanf(""), 3, 140},
                      LevelCase{"EqualHighestFallsBackToFirstListed", kEqualHighest, 60 * 60, 2, 21},
                      LevelCase{"DescendingFallsBackToHighestNotLast", kDescending, 5000 * 60, 3, 140},
                      LevelCase{"DescendingStillMatchesRanges", kDescending, 45 * 60, 2, 120},
                      LevelCase{"OverlapTakesFirstListed", kOverlap, 10 * 60, 5, 5}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(RoleLevelData, ZombieRecordsByLevel) {
    RoleLevelData data = Load(kThreeLevels);
    ASSERT_NE(data.GetZombieCfg(3), nullptr);
    EXPECT_FLOAT_EQ(data.GetZombieCfg(3)->maxblood(), 210);
    EXPECT_EQ(data.GetZombieCfg(2), nullptr);
    EXPECT_FLOAT_EQ(data.Cfg().zombiemaxspeed(), 9);
}

TEST(RoleLevelData, MovedHolderStillAnswers) {
    RoleLevelData moved = Load(kThreeLevels);
    RoleLevelData target;
    // A default holder has no records to fall back to, so even time 0 gives null.
    EXPECT_EQ(target.GetCfg(0), nullptr);
    // Lookups must find the records in their new place after the move. Both the ranges and the
    // zombie records are asked, since each has its own lookup.
    target = std::move(moved);
    ASSERT_NE(target.GetCfg(1800), nullptr);
    EXPECT_EQ(target.GetCfg(1800)->level(), 2);
    EXPECT_EQ(target.GetZombieCfg(1)->level(), 1);
}

TEST(RoleLevelData, RejectsBrokenTables) {
    std::string error;
    EXPECT_FALSE(RoleLevelData::FromBytes(std::string("\x0a\x09", 2), error));
    EXPECT_EQ(error, "bytes do not parse as pbcfg.RoleCfg");
    EXPECT_FALSE(RoleLevelData::FromBytes("", error));
    // This refusal comes after parsing: the table is well formed but has no human level. Its text
    // replaces the earlier parse error in the same string.
    EXPECT_EQ(error, "no human level records (LevelCfg is empty)");
}

}  // namespace
}  // namespace sw
