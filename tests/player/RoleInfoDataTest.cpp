// The local player's state: building it from the login reply, the bag bookkeeping, the
// percentages and cooldowns by form, updates and the restart reset.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/Global.h"
#include "platform/core/Log.h"
#include "player/RoleInfoData.h"
#include "tests/config/TableFixture.h"

namespace sw {
namespace {

using test::Encode;

// Level 1 has a zombie record, level 2 has none.
class RoleInfoDataTest : public ::testing::Test {
protected:
    // Loads the tables from memory, written as protobuf text, so the expected numbers in the tests
    // can be traced to the records below.
    void SetUp() override {
        test::MemoryConfigSource source;
        source.Set("global_cfg", Encode<pbcfg::GlobalConfig>("InitGold: 100"));
        source.Set("role_cfg",
                   Encode<pbcfg::RoleCfg>(
                       "LevelCfg { Level: 1 OnlineMinute: 0 MaxOnlineMinute: 30 MaxBlood: 100 MaxHunger: 100 "
                       "MaxThirst: 80 } "
                       "LevelCfg { Level: 2 OnlineMinute: 30 MaxOnlineMinute: 90 MaxBlood: 120 MaxHunger: "
                       "110 MaxThirst: 90 } "
                       "ZombieLevelCfgs { Level: 1 MaxBlood: 200 } "
                       "HumanAttackCD: 1 HumanOperateCD: 1.5 ZombieAttackCD: 0.75 ZombieOperateCD: 6"));
        for (const char* name :
             {"room_cfg", "prop_cfg", "prop_formula_cfg", "nature_res_cfg", "ai_cfg", "animal_res_cfg"}) {
            source.Set(name, "");
        }
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-loaded config.
        ASSERT_TRUE(global.InitAllCfg(source));
    }

    // Builds a login record with fixed stats. onlineSeconds decides the level: 1800 s is 30
    // minutes, where level 2 begins. The bag maps a key to a pair of type and count; key and type
    // are separate so that a test can make them differ.
    static gatemsg::RoleData Role(float onlineSeconds, const std::map<int, std::pair<int, int>>& bag = {}) {
        gatemsg::RoleData role;
        role.set_gold(40);
        role.set_gem(7);
        role.set_onlinetime(onlineSeconds);
        role.set_curblood(50);
        role.set_hunger(60);
        role.set_thirst(40);
        role.set_playername("阿木");
        role.set_spaceid(3);
        pbcfg::Bag b;
        for (const auto& [key, item] : bag) {
            auto& value = (*b.mutable_list())[key];
            value.set_type(item.first);
            value.set_count(item.second);
        }
        // The record carries the bag as serialized bytes, not as a nested message, so Create has
        // to parse it.
        role.set_bagdata(b.SerializeAsString());
        return role;
    }

    // For records that are expected to be valid; tests of a failing construction call Create
    // directly. EXPECT is used because ASSERT can't return from a function with a result.
    std::unique_ptr<RoleInfoData> Make(const gatemsg::RoleData& role, const RoleInfoData::Mails& mails = {}) {
        auto data = RoleInfoData::Create(role, mails, global);
        EXPECT_NE(data, nullptr);
        return data;
    }

    // Copies the bag into a sorted map of type to count, so comparisons ignore the order of the
    // items. Along the way it checks that each entry is filed under its own item's type.
    static std::map<int, int> Bag(const RoleInfoData& data) {
        std::map<int, int> out;
        for (const auto& [type, item] : data.BagDict()) {
            EXPECT_EQ(type, item.type());
            out[type] = item.count();
        }
        return out;
    }

    // Passed to Create for the level records and initial values. As a fixture member it outlives
    // the data objects the tests hold.
    Global global;
};

TEST_F(RoleInfoDataTest, BuildsFromTheLoginRecord) {
    // The props are deliberately unsorted, so the checks below show that the transactions keep the
    // order of the mails.
    RoleInfoData::Mails mails;
    for (int prop : {5, 3, 9}) {
        gatemsg::GoldTransactionMsg sale;
        sale.set_prop(prop);
        sale.set_earn(prop * 10);
        mails.Add()->set_content(sale.SerializeAsString());
    }
    // Map keys that differ from the item types are ignored.
    auto data = Make(Role(1800, {{100, {4, 2}}, {200, {9, 1}}}), mails);
    EXPECT_EQ(Bag(*data), (std::map<int, int>{{4, 2}, {9, 1}}));
    // 100 was only the map key in the record; the item is found under its type, 4.
    EXPECT_EQ(data->GetBagItem(100), nullptr);
    // 1800 s of online time is 30 minutes, the start of level 2.
    EXPECT_EQ(data->Cfg().level(), 2);
    ASSERT_EQ(data->TransactionMsgs.size(), 3u);
    EXPECT_EQ(data->TransactionMsgs[0].prop(), 5);
    EXPECT_EQ(data->TransactionMsgs[1].prop(), 3);
    EXPECT_EQ(data->TransactionMsgs[2].earn(), 90);
    EXPECT_EQ(data->Form, pbcomm::FormNone);
    EXPECT_EQ(data->Gold(), 40);
    EXPECT_EQ(data->Gem(), 7);
    EXPECT_EQ(data->PlayerName(), "阿木");
    EXPECT_EQ(data->RoomID(), 3);
    EXPECT_FLOAT_EQ(data->Health(), 50);
}

TEST_F(RoleInfoDataTest, EmptyBagDataIsAnEmptyBag) {
    gatemsg::RoleData role = Role(0);
    role.clear_bagdata();
    auto data = Make(role);
    EXPECT_TRUE(data->BagDict().Empty());
}

TEST_F(RoleInfoDataTest, TwoValuesOfOneTypeAddTheirCounts) {
    auto data = Make(Role(0, {{1, {6, 2}}, {2, {6, 3}}, {3, {7, 4}}, {4, {7, -4}}}));
    // 7 sums to exactly 0 and leaves no entry.
    EXPECT_EQ(Bag(*data), (std::map<int, int>{{6, 5}}));
}

// Create reports failure by returning null and logging the reason. Each part spoils one input and
// keeps the others valid, so the logged reason belongs to that input.
TEST_F(RoleInfoDataTest, UnreadableRecordsFailTheConstruction) {
    LogCapture log;
    gatemsg::RoleData role = Role(0);
    role.set_bagdata(std::string("\x0a\x05\x08", 3));
    // Bag bytes that can't be parsed fail the whole construction; they are not taken as an empty
    // bag.
    EXPECT_EQ(RoleInfoData::Create(role, {}, global), nullptr);
    EXPECT_TRUE(log.Contains("BagData does not parse"));

    RoleInfoData::Mails mails;
    mails.Add()->set_content(std::string("\x08", 1));
    // One unreadable mail is enough to fail, even though the role record itself is good.
    EXPECT_EQ(RoleInfoData::Create(Role(0), mails, global), nullptr);
    EXPECT_TRUE(log.Contains("a mail does not parse"));

    // This Global never went through InitAllCfg, so there is no level to assign to the role.
    Global unloaded;
    EXPECT_EQ(RoleInfoData::Create(Role(0), {}, unloaded), nullptr);
    EXPECT_TRUE(log.Contains("the role table holds no level"));
}

// One bag operation on a starting bag of {prop 5: 3}.
struct BagCase {
    const char* name;
    bool sub;  // SubBagItem, else AddBagItem
    int prop;
    int count;
    std::optional<int> countOf5;  // none: prop 5 is not in the bag afterwards
    // Prop 6 is not in the starting bag, so a value here means the operation created the entry.
    std::optional<int> countOf6;
};

class BagOperations : public RoleInfoDataTest, public ::testing::WithParamInterface<BagCase> {};

TEST_P(BagOperations, ChangeTheBag) {
    const BagCase& c = GetParam();
    auto data = Make(Role(0, {{5, {5, 3}}}));
    if (c.sub) {
        data->SubBagItem(c.prop, c.count);
    } else {
        data->AddBagItem(c.prop, c.count);
    }
    // Keeps a missing entry apart from a count of 0, which a plain int could not do.
    auto count = [&](int prop) -> std::optional<int> {
        const auto* item = data->GetBagItem(prop);
        return item ? std::optional<int>(item->count()) : std::nullopt;
    };
    EXPECT_EQ(count(5), c.countOf5);
    EXPECT_EQ(count(6), c.countOf6);
    // The bag's rule after any of these operations: an entry may be negative but never 0, since
    // reaching 0 removes it.
    for (const auto& [type, item] : data->BagDict()) EXPECT_NE(item.count(), 0) << type;
}

// The two operations treat a shortage differently. Adding -5 to 3 leaves -2, while subtracting 5
// from 3 is refused and leaves 3. Adding 2147483647 to 3 would overflow an int, so the count stops
// at the maximum.
INSTANTIATE_TEST_SUITE_P(
    Cases, BagOperations,
    ::testing::Values(BagCase{"AddToExisting", false, 5, 2, 5, std::nullopt},
                      BagCase{"AddNew", false, 6, 4, 3, 4},
                      BagCase{"AddZeroOfAbsentLeavesNothing", false, 6, 0, 3, std::nullopt},
                      BagCase{"AddMinusAllRemoves", false, 5, -3, std::nullopt, std::nullopt},
                      BagCase{"AddMinusMoreLeavesNegative", false, 5, -5, -2, std::nullopt},
                      BagCase{"AddNegativeToAbsentStays", false, 6, -2, 3, -2},
                      BagCase{"AddSaturatesAtInt32", false, 5, 2147483647, 2147483647, std::nullopt},
                      BagCase{"SubMoreThanHeldChangesNothing", true, 5, 5, 3, std::nullopt},
                      BagCase{"SubAllRemoves", true, 5, 3, std::nullopt, std::nullopt},
                      BagCase{"SubPart", true, 5, 1, 2, std::nullopt},
                      BagCase{"SubAbsentChangesNothing", true, 6, 1, 3, std::nullopt}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(RoleInfoDataTest, HasPropAndLiveItems) {
    auto data = Make(Role(0, {{5, {5, 3}}}));
    // Asking for 0 still requires an entry, so an absent prop gives false here while the held one
    // gives true below.
    EXPECT_FALSE(data->HasProp(6, 0));
    EXPECT_TRUE(data->HasProp(5, 0));
    EXPECT_TRUE(data->HasProp(5, 3));
    EXPECT_FALSE(data->HasProp(5, 4));

    // The pointer is held across both additions on purpose: it must keep pointing at the live
    // entry and show the new count, 3 + 4 = 7.
    const pbcomm::PropItem* held = data->GetBagItem(5);
    data->AddBagItem(5, 4);
    data->AddBagItem(6, 1);  // growing the bag does not move existing items
    EXPECT_EQ(held, data->GetBagItem(5));
    EXPECT_EQ(held->count(), 7);
}

// A shared entry is a view that its holder can keep after the item is gone. Here the count goes
// from 3 to 5 and then to 0, where this view ends for good, even if the same prop is picked up
// again.
TEST_F(RoleInfoDataTest, SharedEntryFollowsItsCountAndStaysAtZeroOnceUsedUp) {
    auto data = Make(Role(0, {{5, {5, 3}}}));
    EXPECT_EQ(data->ShareBagItem(6), nullptr);
    auto shared = data->ShareBagItem(5);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, data->ShareBagItem(5));  // one view per entry
    data->AddBagItem(5, 2);
    EXPECT_EQ(shared->count(), 5);
    data->SubBagItem(5, 5);
    EXPECT_EQ(shared->count(), 0);  // the entry left the bag; the view remains at 0
    data->AddBagItem(5, 4);
    auto fresh = data->ShareBagItem(5);
    EXPECT_NE(fresh, shared);  // a new entry, a new view; the old one stays used up
    EXPECT_EQ(shared->count(), 0);
    EXPECT_EQ(fresh->count(), 4);
    // Reset empties the bag as a whole, and views handed out before must drop to 0 just as if the
    // item had been used up.
    data->Reset();
    EXPECT_EQ(fresh->count(), 0);
}

// The order is that of arrival, not of the type number: 801 stays ahead of 4. Prop 2 leaves the
// bag when its count reaches 0, so adding it again puts it at the end.
TEST_F(RoleInfoDataTest, BagKeepsTheOrderItemsCameIn) {
    auto data = Make(Role(0));
    for (int prop : {9, 2, 801, 4}) data->AddBagItem(prop, 1);
    data->SubBagItem(2, 1);
    data->AddBagItem(2, 1);
    std::vector<int> order;
    for (const auto& [type, item] : data->BagDict()) order.push_back(type);
    EXPECT_EQ(order, (std::vector<int>{9, 801, 4, 2}));
}

// The stats are fixed by Role: blood 50, hunger 60 and thirst 40. As a human that gives 50/100,
// 60/100 and 40/80; as a zombie the same blood is measured against 200, giving 0.25.
TEST_F(RoleInfoDataTest, PercentagesFollowTheForm) {
    auto data = Make(Role(0));  // level 1: blood 100, hunger 100, thirst 80; zombie blood 200
    EXPECT_FLOAT_EQ(data->HealthPrecent(), 0.5f);  // FormNone counts as human
    EXPECT_FLOAT_EQ(data->HungerPrecent(), 0.6f);
    EXPECT_FLOAT_EQ(data->ThirstPrecent(), 0.5f);
    data->Form = pbcomm::FormZombie;
    EXPECT_FLOAT_EQ(data->HealthPrecent(), 0.25f);
    data->Form = pbcomm::FormHuman;
    EXPECT_FLOAT_EQ(data->HealthPrecent(), 0.5f);

    data->SetHunger(150);  // not clamped
    EXPECT_FLOAT_EQ(data->HungerPrecent(), 1.5f);
}

// The missing record must not lead to a division by zero or a failure; blood 50 is measured
// against level 2's human maximum of 120.
TEST_F(RoleInfoDataTest, ZombieWithoutZombieRecordUsesTheHumanMaximum) {
    auto data = Make(Role(1800));  // level 2 has no zombie record
    data->Form = pbcomm::FormZombie;
    EXPECT_FLOAT_EQ(data->HealthPrecent(), 50.0f / 120.0f);
}

// Each cooldown is the configured value plus 0.5 s: a human attack is 1 + 0.5 and a zombie
// operation 6 + 0.5. FormNone, the form after creation, uses the human values.
TEST_F(RoleInfoDataTest, CooldownsByFormWithMargin) {
    auto data = Make(Role(1800));
    EXPECT_FLOAT_EQ(data->AttackCD(), 1.5f);
    EXPECT_FLOAT_EQ(data->OperateCD(), 2.0f);
    data->Form = pbcomm::FormZombie;
    EXPECT_FLOAT_EQ(data->AttackCD(), 1.25f);
    EXPECT_FLOAT_EQ(data->OperateCD(), 6.5f);
}

// The level is picked at creation and not again on an update. 3600 s is 60 minutes and would mean
// level 2, but the record stays at level 1, so blood 90 is still divided by 100 and not by 120.
TEST_F(RoleInfoDataTest, UpdatesKeepTheLevelRecord) {
    auto data = Make(Role(0));
    protocol::UpdateRoleRes update;
    update.set_onlinetime(3600);  // level 2's range
    update.set_curblood(90);
    update.set_hunger(20);
    update.set_thirst(10);
    data->UpdateData(update);
    EXPECT_EQ(data->Cfg().level(), 1);
    EXPECT_FLOAT_EQ(data->Infos.onlinetime(), 3600);
    EXPECT_FLOAT_EQ(data->HealthPrecent(), 0.9f);
    EXPECT_FLOAT_EQ(data->HungerPrecent(), 0.2f);
    EXPECT_FLOAT_EQ(data->Thirst(), 10);

    data->UpdateBlood(0);
    EXPECT_FLOAT_EQ(data->Health(), 0);
    data->UpdateGoldGem(12, 34);
    EXPECT_EQ(data->Gold(), 12);
    EXPECT_EQ(data->Gem(), 34);
}

// Starts at level 2, since 5000 s is about 83 minutes. Reset puts the online time, stats, gold and
// bag back to a fresh start at level 1, with blood, hunger and thirst at that level's maximum.
// Gems, name, form and the transaction messages are kept.
TEST_F(RoleInfoDataTest, ResetStartsOverAtTheFirstLevel) {
    RoleInfoData::Mails mails;
    // An empty transaction is enough here, because only the number of messages is checked after
    // the reset.
    mails.Add()->set_content(gatemsg::GoldTransactionMsg().SerializeAsString());
    auto data = Make(Role(5000, {{1, {1, 3}}}), mails);
    ASSERT_EQ(data->Cfg().level(), 2);
    // Set to something other than the initial form, so the check below can tell a kept form from
    // one that was reset.
    data->Form = pbcomm::FormZombie;

    data->Reset();
    EXPECT_EQ(data->Cfg().level(), 1);
    EXPECT_FLOAT_EQ(data->Infos.onlinetime(), 0);
    EXPECT_FLOAT_EQ(data->Health(), 100);
    EXPECT_FLOAT_EQ(data->Hunger(), 100);
    EXPECT_FLOAT_EQ(data->Thirst(), 80);
    EXPECT_EQ(data->Gold(), 100);  // InitGold, not 0
    EXPECT_EQ(data->Gem(), 7);
    EXPECT_TRUE(data->BagDict().Empty());
    EXPECT_EQ(data->Form, pbcomm::FormZombie);
    EXPECT_EQ(data->TransactionMsgs.size(), 1u);
    EXPECT_EQ(data->PlayerName(), "阿木");
}

// The bag mirrors the server's, so a prop the tables do not know stays (logged once for that
// prop); an entry with an id or a count below 1 is no entry (logged once, dropped). The
// tables here know no prop at all.
TEST_F(RoleInfoDataTest, ServerBagEntriesBelowOneAreDroppedAndUnknownPropsKept) {
    LogCapture log;
    auto data = Make(Role(0, {{1, {99999, 3}}, {2, {-1, 5}}, {3, {0, 2}}, {4, {8, 0}}, {5, {9, -2}},
                              {6, {10, 2147483647}}}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bag(*data), (std::map<int, int>{{99999, 3}, {10, 2147483647}}));
    EXPECT_TRUE(log.Contains("ids and counts start at 1"));
    EXPECT_TRUE(log.Contains("prop 99999 kept"));

    // Gains as the server sends them, through the same door.
    struct Gain {
        int prop, count;
        bool taken;
    };
    for (const Gain& g : {Gain{99999, 1, true}, Gain{-1, 1, false}, Gain{4, 0, false}, Gain{4, -3, false},
                          Gain{4, 2, true}}) {
        SCOPED_TRACE(std::to_string(g.prop) + " x " + std::to_string(g.count));
        EXPECT_EQ(data->AddServerBagItem(g.prop, g.count), g.taken);
    }
    EXPECT_EQ(Bag(*data), (std::map<int, int>{{99999, 4}, {10, 2147483647}, {4, 2}}));
}

TEST_F(RoleInfoDataTest, LoginBarsThatAreNotBarsShowFullAndAnOnlineTimeThatIsNotOneIsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float online, health, hunger, thirst;
        float wantOnline, wantHealth, wantHunger, wantThirst;
    };
    for (const Case& c : {Case{0, nan, 60, 40, 0, 100, 60, 40}, Case{0, 50, inf, -inf, 0, 50, 100, 80},
                          Case{nan, 50, 60, 1e9f, 0, 50, 60, 80}, Case{-inf, 150, 60, 40, 0, 150, 60, 40},
                          Case{1800, -5, 60, 40, 1800, -5, 60, 40}}) {
        SCOPED_TRACE(std::to_string(c.online) + " " + std::to_string(c.health) + " " + std::to_string(c.hunger) +
                     " " + std::to_string(c.thirst));
        gatemsg::RoleData role = Role(0);
        role.set_onlinetime(c.online);
        role.set_curblood(c.health);
        role.set_hunger(c.hunger);
        role.set_thirst(c.thirst);
        auto data = Make(role);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->Infos.onlinetime(), c.wantOnline);
        EXPECT_EQ(data->Health(), c.wantHealth);
        EXPECT_EQ(data->Hunger(), c.wantHunger);
        EXPECT_EQ(data->Thirst(), c.wantThirst);
        EXPECT_TRUE(std::isfinite(data->HealthPrecent()) && std::isfinite(data->HungerPrecent()) &&
                    std::isfinite(data->ThirstPrecent()));
    }
}

}  // namespace
}  // namespace sw
