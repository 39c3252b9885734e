// The built content pack: every table loads through Global, and every name or type one table
// mentions exists in the table it refers to.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/Global.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

namespace sw {
namespace {

// The suite loads the tables once into the static `global`, and the tests only read it. SetUp
// turns a failed load into a fatal failure, which makes gtest skip the test body, so the bodies
// can use the holders without checking the load again. Prop asks a holder for one record, while
// Table parses the raw bytes again for tests that must walk a whole list.
class ContentPack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        global = new Global();
        // Declared before the load, so that the lines logged while loading are there to read
        // afterwards.
        LogCapture log;
        // $SHOREWILD_ASSETS, or the build's asset folder.
        Resources store(Resources::DefaultRoot());
        loaded = global->InitGlobalData(store);
        // Loading stops at the first table that fails, so the last line holds the reason. The text
        // is copied because the capture ends with this function, while SetUp prints it later for
        // each test.
        if (!loaded && log.Count() > 0) failure = log.Lines().back().Text;
    }
    static void TearDownTestSuite() {
        delete global;
        global = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(loaded) << failure; }

    template <class Message>
    static Message Table(const std::string& name) {
        Message message;
        const std::string* bytes = global->GetCfgBytes(name);
        // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal
        // form. A table that is absent or does not parse has already failed the test here, and the
        // caller goes on with what the message holds.
        EXPECT_NE(bytes, nullptr) << name;
        if (bytes != nullptr) {
            EXPECT_TRUE(message.ParseFromString(*bytes)) << name;
        }
        return message;
    }

    // Null for an unknown type, which is what the reference checks below compare against.
    static const pbcfg::PropCfg* Prop(int type) { return global->PropConfig.GetCfg(type); }

    static inline Global* global = nullptr;
    static inline bool loaded = false;
    static inline std::string failure;
};

TEST_F(ContentPack, FormulasUseKnownProps) {
    const auto& formulas = global->PropFormulaConfig.All();
    // The lower bound keeps the loop from passing on an empty table, where it would check nothing.
    EXPECT_GE(formulas.size(), 6);
    for (const auto& formula : formulas) {
        EXPECT_NE(Prop(formula.targetprop()), nullptr) << "formula for " << formula.targetprop();
        EXPECT_FALSE(formula.needprops().empty()) << formula.targetprop();
        for (const auto& need : formula.needprops()) {
            EXPECT_NE(Prop(need.type()), nullptr)
                << "formula " << formula.targetprop() << " needs " << need.type();
            EXPECT_GT(need.count(), 0);
        }
    }
}

TEST_F(ContentPack, PropsMakeAGame) {
    const auto props = Table<pbcfg::PropCfgList>("prop_cfg");
    EXPECT_GE(props.list_size(), 12);
    int gatherTools = 0, melee = 0, thrownWithEffect = 0, handFood = 0;
    for (const auto& p : props.list()) {
        EXPECT_FALSE(p.name().empty()) << p.type();
        EXPECT_FALSE(p.resname().empty()) << p.type();
        // FlySpeed divides the weapons: above 0 is thrown, 0 or less is melee. A record without
        // the field reads 0 and so counts as melee.
        if (p.isweapon() && p.flyspeed() <= 0) ++melee;
        if (p.isweapon() && p.flyspeed() > 0 && !p.destroyeffect().empty()) ++thrownWithEffect;
        // Food acts as food in hand only when it is also a tool.
        if (p.edible() && p.istool()) ++handFood;
        if (p.edible()) {
            EXPECT_TRUE(p.istool()) << p.type() << " is edible but cannot be held as food";
        }
    }
    const auto resources = Table<pbcfg::NatureResCfgList>("nature_res_cfg");
    for (const auto& res : resources.list()) {
        // A CollectTool of 0 or less stands for no tool, so only positive ids are looked up.
        if (res.collecttool() > 0 && !Prop(res.collecttool())->edible()) ++gatherTools;
    }
    EXPECT_GE(gatherTools, 2);
    EXPECT_GE(melee, 1);
    EXPECT_GE(thrownWithEffect, 1);
    EXPECT_GE(handFood, 1);

    // An empty container P fills to P*100+1.
    ASSERT_NE(Prop(8), nullptr);
    // 8 * 100 + 1 = 801 is the filled form of container 8. Both must exist before their flags are
    // read below.
    ASSERT_NE(Prop(801), nullptr);
    EXPECT_FALSE(Prop(8)->edible());
    EXPECT_TRUE(Prop(801)->edible());
    EXPECT_TRUE(Prop(801)->istool());
}

TEST_F(ContentPack, EveryResourceTypeHasRules) {
    // Walks the enum by number, both ends included. A type numbered outside Wood to Fruit is not
    // visited, so the bounds must follow the enum when it grows.
    for (int t = pbcomm::Wood; t <= pbcomm::Fruit; ++t) {
        const auto* res = global->ResMng.GetTypeCfg(static_cast<pbcomm::EResType>(t));
        // Fatal, because the following lines read through the pointer.
        ASSERT_NE(res, nullptr) << pbcomm::EResType_Name(t);
        // The sum is tested, so one cost may be 0 if the other is not: hunger 5 with thirst 0
        // gives 5 and passes.
        EXPECT_GT(res->needhunger() + res->needthirst(), 0) << pbcomm::EResType_Name(t);
        EXPECT_TRUE(res->collecttool() <= 0 || Prop(res->collecttool()) != nullptr)
            << pbcomm::EResType_Name(t);
        EXPECT_FALSE(res->hasproptypes().empty()) << pbcomm::EResType_Name(t);
        for (int yield : res->hasproptypes()) EXPECT_NE(Prop(yield), nullptr) << pbcomm::EResType_Name(t);
    }
    // Water is drawn into the empty container.
    EXPECT_EQ(global->ResMng.GetTypeCfg(pbcomm::Water)->collecttool(), 8);
}

TEST_F(ContentPack, CreaturesAndTheirResources) {
    const auto creatures = Table<pbcfg::AICfgList>("ai_cfg");
    EXPECT_GE(creatures.list_size(), 3);
    // Filled by the first loop and used by the second, which looks up the AIType of each dynamic
    // resource among these ids.
    std::set<int> ids;
    for (const auto& ai : creatures.list()) {
        ids.insert(ai.id());
        EXPECT_GT(ai.walkspeed(), 0) << ai.name();
        // Strictly faster, so a creature with equal walking and running speeds fails.
        EXPECT_GT(ai.runspeed(), ai.walkspeed()) << ai.name();
        EXPECT_FALSE(ai.resname().empty()) << ai.name();
        // Fails only when all three sounds are empty; one of them is enough.
        EXPECT_FALSE(ai.attacksound().empty() && ai.runawaysound().empty() && ai.chasesound().empty())
            << ai.name();
    }
    const auto dynamicResources = Table<pbcfg::AnimalResList>("animal_res_cfg");
    for (const auto& res : dynamicResources.list()) {
        EXPECT_TRUE(ids.contains(res.aitype())) << res.resname();
        EXPECT_NE(global->ResMng.GetTypeCfg(res.res()), nullptr) << res.resname();
        EXPECT_GT(res.radius(), 0) << res.resname();
    }
}

TEST_F(ContentPack, RoomsAndLevels) {
    const auto rooms = Table<pbcfg::RoomCfgMap>("room_cfg");
    EXPECT_GE(rooms.list_size(), 3);
    for (const auto& room : rooms.list()) EXPECT_FALSE(room.name().empty());

    const auto& role = global->RoleLevelConfig.Cfg();
    EXPECT_GT(role.humanattackcd(), 0);
    EXPECT_GT(role.humanoperatecd(), 0);
    EXPECT_GT(role.zombieattackcd(), 0);
    EXPECT_GT(role.zombieoperatecd(), 0);
    // Starting at 0 forces the first record to begin at 0, and each later one must begin where the
    // one before it ended. With 0-30 and 30-90 the second start, 30, equals previousEnd. The
    // records must therefore be listed in ascending order.
    float previousEnd = 0;
    for (const auto& level : role.levelcfg()) {
        // Contiguous ranges from 0: every online time has its own level.
        EXPECT_FLOAT_EQ(level.onlineminute(), previousEnd) << level.level();
        previousEnd = level.maxonlineminute();
        // Each human level needs a zombie record of the same number, since the zombie lookup
        // returns null for a level it lacks.
        EXPECT_NE(global->RoleLevelConfig.GetZombieCfg(level.level()), nullptr) << level.level();
        EXPECT_GT(level.maxblood(), 0);
        EXPECT_GT(level.maxhunger(), 0);
        EXPECT_GT(level.maxthirst(), 0);
    }
    EXPECT_GT(global->GBConfig.initgold(), 0);
}

TEST_F(ContentPack, ServerRecordsReferToKnownEntries) {
    const auto map = Table<pbcfg::MapInitData>("map_init_cfg");
    EXPECT_FALSE(map.resources().empty());
    std::set<int> resourceIds;
    for (const auto& res : map.resources()) {
        // insert reports false in `second` for an id already in the set: of the ids 1, 2, 1 the
        // third one fails.
        EXPECT_TRUE(resourceIds.insert(res.id()).second) << "resource id " << res.id() << " twice";
        // An absent ID reads as 0, so this also catches a record that was never given one.
        EXPECT_GT(res.id(), 0);
        EXPECT_NE(global->ResMng.GetTypeCfg(res.res()), nullptr) << res.id();
        EXPECT_FALSE(res.resname().empty()) << res.id();
    }
    std::set<int> creatureIds;
    const auto creatures = Table<pbcfg::AICfgList>("ai_cfg");
    for (const auto& ai : creatures.list()) creatureIds.insert(ai.id());
    for (const auto& point : map.aipointlist()) {
        // One point may list several creature types, and each must be an ID from ai_cfg.
        for (int type : point.aitype()) EXPECT_TRUE(creatureIds.contains(type)) << type;
        EXPECT_GT(point.count(), 0);
    }
    const auto mall = Table<pbcfg::SystemMallCfg>("system_mall_cfg");
    for (const auto& item : mall.list()) {
        EXPECT_NE(Prop(item.data().prop()), nullptr) << item.id();
        EXPECT_GT(item.data().price(), 0);
        EXPECT_NE(item.data().pricetype(), pbcomm::NonPriceType);
    }
}

}  // namespace
}  // namespace sw
