// Loading the eight tables into Global: order, failures that stop start-up, and the colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/Global.h"
#include "platform/core/Log.h"
#include "tests/config/TableFixture.h"

namespace sw {
namespace {

using test::Encode;

// A small, valid set of the eight tables.
test::MemoryConfigSource ValidTables() {
    // The tests below start from this set and usually change one asset, so they count on these
    // very records: prop 1 as a tool, the creature "wolf", the resource "wolf_meat" and one level
    // from minute 0. Changing a value here changes what they expect.
    test::MemoryConfigSource source;
    source.Set("global_cfg", Encode<pbcfg::GlobalConfig>("InitGold: 100 ClientVer: '1.0'"));
    source.Set("room_cfg", Encode<pbcfg::RoomCfgMap>(
                               "List { Type: GTMelee Name: '大乱斗' } List { Type: GTTeam Name: '团队战' }"));
    // At least one LevelCfg record is required, as a role table without human levels is refused.
    source.Set("role_cfg", Encode<pbcfg::RoleCfg>(
                               "LevelCfg { Level: 1 OnlineMinute: 0 MaxOnlineMinute: 30 MaxBlood: 100 }"));
    source.Set("prop_cfg", Encode<pbcfg::PropCfgList>(
                               "List { Type: 1 Name: '石斧' IsTool: true } "
                               "List { Type: 3 Name: '石矛' IsWeapon: true DestroyEffect: 'spear_break' }"));
    // The targets are out of numeric order on purpose, so that asset order and key order can be
    // told apart. Target 2 has no record in prop_cfg, and the set still loads: references between
    // tables are not checked while loading.
    source.Set("prop_formula_cfg",
               Encode<pbcfg::PropFormualList>(
                   "List { TargetProp: 3 } List { TargetProp: 1 } List { TargetProp: 2 }"));
    source.Set("nature_res_cfg",
               Encode<pbcfg::NatureResCfgList>("List { Type: Wood CollectTool: 1 NeedHunger: 5 }"));
    // No ID is given, so it reads 0; the holder finds creatures by Name.
    source.Set("ai_cfg",
               Encode<pbcfg::AICfgList>("List { Name: 'wolf' WalkSpeed: 3 AttackSound: 'WolfBite' }"));
    source.Set("animal_res_cfg",
               Encode<pbcfg::AnimalResList>("List { ResName: 'wolf_meat' Res: Meat Radius: 2 }"));
    return source;
}

TEST(GlobalLoad, ValidTablesFillEveryHolder) {
    Global global;
    ASSERT_TRUE(global.InitGlobalData(ValidTables()));
    EXPECT_EQ(global.GBConfig.initgold(), 100);
    EXPECT_EQ(global.RoomConfig.GetCfg(pbcomm::GTTeam)->name(), "团队战");
    // The argument is online time, and 0 falls in the only range, 0 to 30 minutes.
    EXPECT_FLOAT_EQ(global.RoleLevelConfig.GetCfg(0)->maxblood(), 100);
    EXPECT_TRUE(global.PropConfig.GetCfg(1)->istool());
    EXPECT_EQ(global.ResMng.GetTypeCfg(pbcomm::Wood)->collecttool(), 1);
    EXPECT_EQ(global.AIConfig.GetCfg("wolf")->attacksound(), "WolfBite");
    EXPECT_EQ(global.AnimalResCfg.Get("wolf_meat")->res(), pbcomm::Meat);

    // The crafting panel lists formulas in asset order, not key order.
    std::vector<int> order;
    for (const auto& formula : global.PropFormulaConfig.All()) order.push_back(formula.targetprop());
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
    // Compares addresses: Get must return the very record in the list that All returns, not a
    // copy. TargetProp 2 is listed third, hence index 2.
    EXPECT_EQ(global.PropFormulaConfig.Get(2), &global.PropFormulaConfig.All().Get(2));
}

TEST(GlobalLoad, UnknownAssetsStayUnreadInCfgDict) {
    auto source = ValidTables();
    // The length is passed because the data contains a zero byte; built from the bare literal, the
    // string would end after one byte.
    source.Set("map_init_cfg", std::string("\x0a\x00", 2));
    Global global;
    ASSERT_TRUE(global.InitAllCfg(source));
    ASSERT_NE(global.GetCfgBytes("map_init_cfg"), nullptr);
    EXPECT_EQ(global.GetCfgBytes("map_init_cfg")->size(), 2u);
}

TEST(GlobalLoad, EmptyListsLoadEmptyHolders) {
    test::MemoryConfigSource source = ValidTables();
    // role_cfg is not in this list: it cannot load without a human level record, so it keeps its
    // valid bytes.
    for (const char* name : {"global_cfg", "room_cfg", "prop_cfg", "prop_formula_cfg", "nature_res_cfg",
                             "ai_cfg", "animal_res_cfg"}) {
        source.Set(name, "");
    }
    Global global;
    ASSERT_TRUE(global.InitAllCfg(source));
    EXPECT_EQ(global.GBConfig.initgold(), 0);
    EXPECT_EQ(global.PropConfig.GetCfg(1), nullptr);
    EXPECT_EQ(global.PropFormulaConfig.Get(1), nullptr);
    EXPECT_TRUE(global.PropFormulaConfig.All().empty());
    EXPECT_EQ(global.AIConfig.GetCfg("wolf"), nullptr);
    EXPECT_EQ(global.AnimalResCfg.Get("wolf_meat"), nullptr);

    // Starts after the silent misses above. The resource and room holders log a miss, and the two
    // lookups below must produce exactly these messages.
    LogCapture log;
    EXPECT_EQ(global.ResMng.GetTypeCfg(pbcomm::Wood), nullptr);
    EXPECT_EQ(global.RoomConfig.GetCfg(pbcomm::GTHat), nullptr);
    EXPECT_TRUE(log.Contains("找不到Wood的资源类型"));
    EXPECT_TRUE(log.Contains("cant find room cfg game type GTHat"));
}

TEST(GlobalLoad, LookupsOfPresentRecordsDoNotLog) {
    Global global;
    // Loading comes before the capture, so the count at the end covers the lookups alone.
    ASSERT_TRUE(global.InitAllCfg(ValidTables()));
    LogCapture log;
    EXPECT_NE(global.ResMng.GetTypeCfg(pbcomm::Wood), nullptr);
    EXPECT_NE(global.RoomConfig.GetCfg(pbcomm::GTMelee), nullptr);
    EXPECT_EQ(global.PropConfig.GetCfg(99), nullptr);  // misses of the other holders never log
    EXPECT_EQ(log.Count(), 0u);
}

TEST(GlobalLoad, AbsentFieldsReadAsDefaults) {
    Global global;
    ASSERT_TRUE(global.InitAllCfg(ValidTables()));
    // The fixture gives this prop only Type, Name and IsTool, and the wolf no chase or runaway
    // sound. The other fields must read as an empty string, false or 0, so callers need no
    // presence check.
    const auto* axe = global.PropConfig.GetCfg(1);
    EXPECT_EQ(axe->destroyeffect(), "");
    EXPECT_FALSE(axe->isweapon());
    EXPECT_FLOAT_EQ(axe->flyspeed(), 0.0f);
    const auto* wolf = global.AIConfig.GetCfg("wolf");
    EXPECT_EQ(wolf->chasesound(), "");
    EXPECT_EQ(wolf->runawaysound(), "");
    EXPECT_FLOAT_EQ(global.ResMng.GetTypeCfg(pbcomm::Wood)->needthirst(), 0.0f);
}

TEST(GlobalLoad, FieldsOfNewerSchemasAreSkipped) {
    auto source = ValidTables();
    // A prop record followed by field 40 (varint) and field 41 (bytes) this schema lacks.
    pbcfg::PropCfgList props;
    auto* prop = props.add_list();
    prop->set_type(7);
    prop->set_name("浆果");
    // The unknown fields follow the known ones inside the same record. The parser has to step over
    // them by their wire type and still keep Type 7 and the name.
    std::string record = prop->SerializeAsString() + std::string("\xc0\x02\x05\xca\x02\x02xy", 8);
    // Wraps the record as one list element by hand: tag, length, then the bytes. A single length
    // byte is valid only for records shorter than 128 bytes, so a longer one would need a
    // multi-byte length.
    std::string list = std::string(1, '\x0a') + static_cast<char>(record.size()) + record;
    source.Set("prop_cfg", list);

    Global global;
    ASSERT_TRUE(global.InitAllCfg(source));
    ASSERT_NE(global.PropConfig.GetCfg(7), nullptr);
    EXPECT_EQ(global.PropConfig.GetCfg(7)->name(), "浆果");
}

TEST(GlobalLoad, EnumValuesOutsideTheSchemaAreKeys) {
    auto source = ValidTables();
    source.Set("nature_res_cfg", std::string("\x0a\x04\x08\x2a\x40\x09", 6));  // Type 42, CollectTool 9
    source.Set("room_cfg", std::string("\x0a\x05\x08\x07\x12\x01X", 7));       // Type 7, Name "X"
    Global global;
    ASSERT_TRUE(global.InitAllCfg(source));
    // No enumerator is called 42, hence the cast. The number itself must survive parsing and work
    // as the key.
    ASSERT_NE(global.ResMng.GetTypeCfg(static_cast<pbcomm::EResType>(42)), nullptr);
    EXPECT_EQ(global.ResMng.GetTypeCfg(static_cast<pbcomm::EResType>(42))->collecttool(), 9);
    EXPECT_EQ(global.RoomConfig.GetCfg(static_cast<pbcomm::EGameType>(7))->name(), "X");

    LogCapture log;
    EXPECT_EQ(global.ResMng.GetTypeCfg(static_cast<pbcomm::EResType>(43)), nullptr);
    // With no enum name to print, the message falls back to the bare number, where a known type is
    // logged by name, such as Wood.
    EXPECT_TRUE(log.Contains("找不到43的资源类型"));
}

TEST(GlobalLoad, CreatureNamesAreCaseSensitive) {
    Global global;
    // Names are matched exactly: a capital letter or a trailing space makes another key.
    ASSERT_TRUE(global.InitAllCfg(ValidTables()));
    EXPECT_EQ(global.AIConfig.GetCfg("Wolf"), nullptr);
    EXPECT_EQ(global.AIConfig.GetCfg("wolf "), nullptr);
    EXPECT_NE(global.AIConfig.GetCfg("wolf"), nullptr);
}

// Each case breaks one asset; loading must stop there, log why, and leave later tables unbuilt.
struct BrokenCase {
    // Becomes the last part of the gtest name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    const char* asset;
    std::string bytes;  // empty with `missing` set: the asset is left out
    bool missing;
    // Searched for within the log, so it may be only the beginning of the full message.
    const char* logText;
};

class GlobalLoadFailure : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(GlobalLoadFailure, StopsAndLogsTheReason) {
    const BrokenCase& c = GetParam();
    auto source = ValidTables();
    // Leaving an asset out and giving it no bytes are different inputs, which is why `missing` is
    // a flag of its own and not read from empty `bytes`.
    if (c.missing) {
        source.Remove(c.asset);
    } else {
        source.Set(c.asset, c.bytes);
    }
    Global global;
    LogCapture log;
    EXPECT_FALSE(global.InitGlobalData(source));
    // On a mismatch the last logged line is printed; the count is tested first because back()
    // needs at least one line.
    EXPECT_TRUE(log.Contains(c.logText)) << (log.Count() ? log.Lines().back().Text : "no log");
    // Fatal, so that back() on the next line has an element to return.
    ASSERT_GE(log.Count(), 1u);
    EXPECT_EQ(log.Lines().back().Level, ELogLevel::Error);
    // animal_res_cfg is built last: nothing after the failure ran.
    EXPECT_EQ(global.AnimalResCfg.Get("wolf_meat"), nullptr);
}

// The cases cover absent assets, bytes that do not parse, repeated keys and a role table without
// human levels. TruncatedGlobal announces five bytes and supplies two. Its literal is split after
// \x05 because a hex escape takes in every hex digit that follows: joined, the letters "ab" would
// become part of the escape. The trailing lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalLoadFailure,
    ::testing::Values(
        BrokenCase{"MissingGlobal", "global_cfg", "", true, "Config/global_cfg: table asset is missing"},
        BrokenCase{"MissingCreatures", "ai_cfg", "", true, "Config/ai_cfg: table asset is missing"},
        BrokenCase{"MissingDynamicResources", "animal_res_cfg", "", true,
                   "Config/animal_res_cfg: table asset is missing"},
        BrokenCase{"GarbageProps", "prop_cfg", std::string("\xff\xff\xff", 3), false,
                   "Config/prop_cfg: bytes do not parse as pbcfg.PropCfgList"},
        BrokenCase{"TruncatedGlobal", "global_cfg",
                   std::string("\x12\x05"
                               "ab",
                               4),
                   false, "Config/global_cfg: bytes do not parse as pbcfg.GlobalConfig"},
        BrokenCase{"DuplicatePropType", "prop_cfg",
                   Encode<pbcfg::PropCfgList>("List { Type: 3 Name: 'a' } List { Type: 3 Name: 'b' }"), false,
                   "Config/prop_cfg: duplicate Type 3"},
        BrokenCase{"DuplicateFormula", "prop_formula_cfg",
                   Encode<pbcfg::PropFormualList>("List { TargetProp: 4 } List { TargetProp: 4 }"), false,
                   "Config/prop_formula_cfg: duplicate TargetProp 4"},
        BrokenCase{"DuplicateRoomType", "room_cfg",
                   Encode<pbcfg::RoomCfgMap>("List { Type: GTHat } List { Type: GTHat }"), false,
                   "Config/room_cfg: duplicate Type GTHat"},
        BrokenCase{"DuplicateResourceType", "nature_res_cfg",
                   Encode<pbcfg::NatureResCfgList>("List { Type: Stone } List { Type: Stone }"), false,
                   "Config/nature_res_cfg: duplicate Type Stone"},
        BrokenCase{"DuplicateCreatureName", "ai_cfg",
                   Encode<pbcfg::AICfgList>("List { Name: 'wolf' } List { ID: 2 Name: 'wolf' }"), false,
                   "Config/ai_cfg: duplicate Name \"wolf\""},
        BrokenCase{"DuplicateDynamicResource", "animal_res_cfg",
                   Encode<pbcfg::AnimalResList>("List { ResName: 'm' } List { ResName: 'm' }"), false,
                   "Config/animal_res_cfg: duplicate ResName \"m\""},
        BrokenCase{"NoHumanLevel", "role_cfg", Encode<pbcfg::RoleCfg>("HumanAttackCD: 1"), false,
                   "Config/role_cfg: no human level records"},
        BrokenCase{"DuplicateZombieLevel", "role_cfg",
                   Encode<pbcfg::RoleCfg>("LevelCfg { Level: 1 MaxOnlineMinute: 9 } "
                                          "ZombieLevelCfgs { Level: 1 } ZombieLevelCfgs { Level: 1 }"),
                   false, "Config/role_cfg: duplicate zombie Level 1"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(GlobalLoad, ADuplicateKeyStopsBeforeTheLaterTables) {
    auto source = ValidTables();
    source.Set("prop_cfg", Encode<pbcfg::PropCfgList>("List { Type: 1 } List { Type: 1 }"));
    Global global;
    EXPECT_FALSE(global.InitAllCfg(source));
    // Tables before prop_cfg were built; the formulas after it were not.
    EXPECT_NE(global.RoomConfig.GetCfg(pbcomm::GTMelee), nullptr);
    EXPECT_TRUE(global.PropFormulaConfig.All().empty());
    // The failed table leaves nothing behind: even the first of the two Type 1 records cannot be
    // found.
    EXPECT_EQ(global.PropConfig.GetCfg(1), nullptr);
}

TEST(GlobalLoad, TwoAssetsOfOneNameStopLoading) {
    auto source = ValidTables();
    // AddDuplicate appends without looking for an existing entry, so the folder listing holds
    // prop_cfg twice.
    source.AddDuplicate("prop_cfg", "");
    Global global;
    LogCapture log;
    EXPECT_FALSE(global.InitAllCfg(source));
    EXPECT_TRUE(log.Contains("cant load config Config/prop_cfg: two assets of this name"));
    // Room records are built before props, yet there are none here: the repeated name is found
    // before any table is built.
    EXPECT_EQ(global.RoomConfig.GetCfg(pbcomm::GTMelee), nullptr);
}

TEST(GlobalColor, SixColoursByIdModSix) {
    Global global;
    // Fills the palette that GetColor reads. It needs no tables, so nothing is loaded in this
    // test.
    global.InitColorWithID();
    const glm::vec4 red{1, 0, 0, 1}, blue{0, 0, 1, 1}, magenta{1, 0, 1, 1};
    EXPECT_EQ(global.GetColor(0), red);
    // 7 mod 6 = 1, the second colour. In the same way 6 wraps round to 0 and gives red again.
    EXPECT_EQ(global.GetColor(7), blue);
    EXPECT_EQ(global.GetColor(5), magenta);
    EXPECT_EQ(global.GetColor(6), red);
    // glm compares the components exactly, so these constants must be the same floats as in the
    // palette: 235/255 and 4/255 for green and blue.
    EXPECT_EQ(global.GetColor(2), (glm::vec4{1, 0.9215686f, 0.01568628f, 1}));
    // Negative ids take the first colour.
    EXPECT_EQ(global.GetColor(-1), red);
    // A wrapping modulo would turn both -1 and -7 into 5 and give magenta; the rule is red for all
    // negative ids.
    EXPECT_EQ(global.GetColor(-7), red);
}

}  // namespace
}  // namespace sw
