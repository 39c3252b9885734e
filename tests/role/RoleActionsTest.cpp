// The player role's actions through the server: attacks, operations with their checks,
// operation results in the bag, props in hand, thrown props and death.
#include "config/Global.h"
#include "net/Client.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/world/Animator.h"
#include "player/RoleInfoData.h"
#include "screens/MsgBoxManager.h"
#include "screens/UIMsgBox.h"
#include "tests/role/RoleFixture.h"
#include "world/AnimeController.h"
#include "world/BaseRes.h"
#include "world/EntityManager.h"
#include "world/FlyPropManager.h"
#include "world/GameScene.h"
#include "world/NatureManager.h"
#include "world/Role.h"

namespace sw::test {
namespace {

// Plays the server's part around one role: an action is called on the role, the requests it sends
// are collected, and the answer is relayed back to see what changes. Attacks and most operations
// take two messages, one asking for the animation and one sent when the animation ends, so the
// tests collect in a short and then a long stretch of frames. Collecting also advances time, which
// makes the order of these calls part of the test. The bag and the hunger and thirst values belong
// to the player data, while the hand belongs to the role.
class RoleActionsTest : public RoleFixture {
protected:
    RoleInfoData& Player() { return *Client::Instance()->PlayerData(); }
    // Returns a reference and so has no way to say that nothing was found. It throws instead,
    // which the test framework reports as a failure of the running test.
    BaseRes& FirstOf(pbcomm::EResType type) {
        for (const auto& [id, handle] : Scene().NatureMng().Resources())
            if (BaseRes* res = handle.Get(); res && res->ResType == type) return *res;
        throw std::runtime_error("no resource of type " + std::to_string(type));
    }
    const pbcfg::NatureResCfg& Needs(pbcomm::EResType type) { return *Global::Instance().ResMng.GetTypeCfg(type); }
    // Counts the starts of one clip after a mark taken earlier with Count(). The comparison adds 1
    // for a match and 0 otherwise.
    std::size_t SoundsNamed(const std::string& clip, std::size_t since) {
        std::size_t n = 0;
        for (const auto& r : AudioSystem::Of(GetEngine()).Sounds().Since(since)) n += r.Name == clip;
        return n;
    }
    protocol::OpOperate OperateOf(const protocol::OpPack& pack) {
        protocol::OpOperate op;
        EXPECT_TRUE(op.ParseFromString(pack.data()));
        return op;
    }
};

// The weapon in the message is the prop in hand if it counts as a weapon and 0 if not: hand 3,
// both tool and weapon, sends 3, while the plain tool 1 sends 0. The same value is expected in the
// request and in the later hit.
TEST_F(RoleActionsTest, AnAttackPlaysOnlyWhenTheServerRelaysItAndCarriesOnlyAWeapon) {
    struct Case {
        int hand;
        int weapon;
    };
    // Tool only, melee weapon, tool and weapon, thrown weapon, bare hands, food.
    const std::vector<Case> cases = {{1, 0}, {4, 4}, {3, 3}, {5, 5}, {0, 0}, {6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hand);
        FreshCase(&c == &cases.front());
        EnterIsland();
        Role& role = Local();
        SetHand(c.hand);
        role.GetTransform().SetForward({1.0f, 0.0f, 0.0f});
        role.Attack();
        auto sent = OpsWithin(10);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].optype(), protocol::AttackAnime);
        protocol::OpAttack attack;
        ASSERT_TRUE(attack.ParseFromString(sent[0].data()));
        EXPECT_EQ(attack.weapon(), c.weapon);
        EXPECT_NEAR(attack.direction().x(), 1.0f, 1e-5f);
        EXPECT_NEAR(attack.position().x(), 10.0f, 1e-4f);
        // Messages are flat: their y carries the world's z. The role stands at x 10 and z 30, and
        // a direction with y 1 turns it towards positive z.
        EXPECT_NEAR(attack.position().y(), 30.0f, 1e-4f);
        EXPECT_FALSE(role.IsInAttack()) << "the attack played before the server relayed it";

        // Relayed: it plays, turned the way the server says, and at its end asks for the hit.
        protocol::OpAttackAnimeResp anime;
        // The role attacked facing x, and the server answers with z. The different direction shows
        // that the role turns as told, and that the hit message below is not a copy of the first
        // request.
        anime.mutable_direction()->set_y(1.0f);
        std::size_t sounds = AudioSystem::Of(GetEngine()).Sounds().Count();
        Relay(LocalId, protocol::AttackAnime, anime);
        EXPECT_TRUE(role.IsInAttack());
        EXPECT_EQ(SoundsNamed("role_attack", sounds), 1u);
        EXPECT_NEAR(role.GetTransform().Forward().z, 1.0f, 1e-5f);
        // 120 frames are 2 s at 60 per second, long enough for the attack to finish and send its
        // hit.
        auto hit = OpsWithin(120);
        ASSERT_EQ(hit.size(), 1u);
        EXPECT_EQ(hit[0].optype(), protocol::OTAttack);
        // Parsing clears the message first, so no field of the first request is left in the reused
        // object.
        ASSERT_TRUE(attack.ParseFromString(hit[0].data()));
        EXPECT_EQ(attack.weapon(), c.weapon);
        EXPECT_NEAR(attack.direction().y(), 1.0f, 1e-5f) << "built at the end of the animation";
        EXPECT_FALSE(role.IsInAttack());
    }
}

// Another player's role goes through the same animation, but its end must not send a hit, which
// that player's own client asks for. The wait both collects requests and gives the attack time to
// end.
TEST_F(RoleActionsTest, AnotherPlayersAttackPlaysAndAsksNothing) {
    EnterIsland();
    Spawn({Entity(20, "role", 20.0f, 20.0f)});
    Role& other = *RoleOf(20);
    protocol::OpAttackAnimeResp anime;
    anime.mutable_direction()->set_x(1.0f);
    Relay(20, protocol::AttackAnime, anime);
    EXPECT_TRUE(other.IsInAttack());
    EXPECT_TRUE(OpsWithin(120).empty());
    EXPECT_FALSE(other.IsInAttack()) << "the attack did not end";
}

// A refused operation shows a red notice and sends nothing. One that goes ahead sends OperateAnime
// at once and Operate when the animation ends.
TEST_F(RoleActionsTest, OperatingChecksHungerThirstAndTheTool) {
    struct Case {
        const char* name;
        pbcomm::EResType at;
        int hand;
        float hungerBelowNeed;  // hunger = need - this
        float thirstBelowNeed;
        const char* notice;     // red notice, or null when the operation goes ahead
    };
    const std::vector<Case> cases = {
        {"hunger equal to the need", pbcomm::Wood, 1, 0.0f, 0.0f, nullptr},
        {"hunger one below", pbcomm::Wood, 1, 1.0f, 0.0f, "体力不足"},
        {"thirst one below", pbcomm::Wood, 1, 0.0f, 1.0f, "体力不足"},
        {"no tool", pbcomm::Wood, 0, 0.0f, 0.0f, "需要 石斧"},
        {"another tool", pbcomm::Wood, 2, 0.0f, 0.0f, "需要 石斧"},
        {"bare hands at stone", pbcomm::Stone, 0, 0.0f, 0.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase(&c == &cases.front());
        EnterIsland();
        Role& role = Local();
        SetHand(c.hand);
        BaseRes& res = FirstOf(c.at);
        // The target is set directly, so the role does not have to walk up to the resource.
        role.SetCurCollectEnv(res);
        // The value is set relative to the configured need, so the table holds for any
        // configuration. Being equal is enough: with a need of 5, hunger 5 goes ahead and 4 is
        // refused.
        Player().SetHunger(Needs(c.at).needhunger() - c.hungerBelowNeed);
        Player().SetThirst(Needs(c.at).needthirst() - c.thirstBelowNeed);
        role.Operate();
        // Three frames are enough for the request but too few for the animation to end, so the
        // final Operate falls into the longer wait below.
        auto sent = OpsWithin(3);
        if (c.notice) {
            EXPECT_TRUE(sent.empty());
            EXPECT_TRUE(RedNoticeShown(c.notice));
            // Without an animation there is no end message to wait for.
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].optype(), protocol::OperateAnime);
        EXPECT_EQ(OperateOf(sent[0]).resid(), res.ResID);
        EXPECT_EQ(OperateOf(sent[0]).curhandprop(), c.hand);
        // The animation's end sends the operation itself.
        auto done = OpsWithin(240);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].optype(), protocol::Operate);
        EXPECT_EQ(OperateOf(done[0]).resid(), res.ResID);
    }
}

// Food in hand turns the operation into eating. Hunger and thirst are at 0 and prop 6 is not the
// axe that wood asks for, yet a single Operate goes out with no OperateAnime before it.
TEST_F(RoleActionsTest, EdibleToolInHandSkipsTheChecksAndOperatesAtOnce) {
    EnterIsland();
    Role& role = Local();
    ASSERT_EQ(SetHand(6), 6);  // roast meat: edible and flagged a tool
    role.SetCurCollectEnv(FirstOf(pbcomm::Wood));
    Player().SetHunger(0.0f);
    Player().SetThirst(0.0f);
    std::size_t sounds = AudioSystem::Of(GetEngine()).Sounds().Count();
    role.Operate();
    auto sent = OpsWithin(3);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].optype(), protocol::Operate);
    EXPECT_EQ(OperateOf(sent[0]).curhandprop(), 6);
    EXPECT_EQ(SoundsNamed("role_eat", sounds), 1u);
    EXPECT_EQ(SoundsNamed("cut_tree", sounds), 0u) << "it chopped instead of eating";
    EXPECT_FALSE(role.GetComponent<Animator>()->GetBool("IsAction"));
}

// The role is given a resource that is then removed from the scene. Operating afterwards must
// neither fail nor name the old id 900, but fall back to resource id 0.
TEST_F(RoleActionsTest, AResourceThatLeftTheRoomLeavesTheRoleOnTheDefaultLoess) {
    EnterIsland();
    Role& role = Local();
    protocol::NatureResDynamic meat;
    meat.set_id(900);
    meat.set_resname("rabbit_meat");
    meat.mutable_pos()->set_x(10.0f);
    meat.mutable_pos()->set_y(30.0f);
    meat.set_fromentityid(555);  // a creature already gone: the meat is dynamic
    SendEvent(protocol::EvtNatureResAdd, meat);
    BaseRes* res = Scene().NatureMng().GetRes(900);
    ASSERT_NE(res, nullptr);
    role.SetCurCollectEnv(*res);
    protocol::NatureResEmpty empty;
    empty.add_list(900);
    SendEvent(protocol::EvtNatureResEmpty, empty);
    // The resource is looked up again by its id, because the pointer taken before the removal may
    // no longer be valid.
    ASSERT_EQ(Scene().NatureMng().GetRes(900), nullptr);
    SetHand(2);  // the pick, which loess needs
    role.Operate();
    auto sent = OpsWithin(3);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].optype(), protocol::OperateAnime);
    EXPECT_EQ(OperateOf(sent[0]).resid(), 0) << "not the default loess";
}

// Hunger 0 would stop a human at this point; the zombie goes on. The one wait of 240 frames covers
// both the request and the message at the end of the animation.
TEST_F(RoleActionsTest, AZombieOperatesWithoutChecksAndEndsWithAnEmptyZombieOperate) {
    EnterIsland();
    Role& role = Local();
    role.ChangeForm(pbcomm::FormZombie);
    Player().SetHunger(0.0f);
    role.Operate();
    auto sent = OpsWithin(240);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].optype(), protocol::OperateAnime);
    // The whole packet is compared, not just its type, so an added resource id or hand prop would
    // make the test fail.
    EXPECT_EQ(sent[1].SerializeAsString(), std::string("\x08\x08", 2));
}

// Each row fills the bag, relays one result and compares the counts and the number of refreshes.
// Water moves the count from one prop to another: with two of prop 8 and a count of 2, prop 8 is
// gone and two of 801 appear. A count of 0 still refreshes for water but not for collecting.
TEST_F(RoleActionsTest, OperationResultsChangeTheLocalBag) {
    struct Case {
        const char* name;
        protocol::EOpResultType type;
        int prop, count;
        std::vector<std::pair<int, int>> before, after;  // (type, count); count 0 = absent
        int refreshes;
    };
    const std::vector<Case> cases = {
        {"water fills empty bottles", protocol::ORTCollectWater, 8, 2, {{8, 2}}, {{8, 0}, {801, 2}}, 1},
        {"water with no count still refreshes", protocol::ORTCollectWater, 8, 0, {{8, 2}}, {{8, 2}, {801, 0}}, 1},
        {"collect adds", protocol::ORTCollect, 9, 3, {{9, 1}}, {{9, 4}}, 1},
        {"collect of nothing does nothing", protocol::ORTCollect, 9, 0, {{9, 1}}, {{9, 1}}, 0},
        {"eating takes", protocol::ORTEat, 7, 1, {{7, 3}}, {{7, 2}}, 1},
        {"none", protocol::ORTNone, 9, 5, {{9, 1}}, {{9, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase(&c == &cases.front());
        EnterIsland();
        int refreshes = 0;
        // Set before the bag is filled. The rows that expect 0 refreshes show that adding items
        // does not call it by itself.
        Local().RefreshBag = [&] { ++refreshes; };
        for (auto [type, count] : c.before) Player().AddBagItem(type, count);
        protocol::OpOperateRes res;
        res.set_resulttype(c.type);
        res.set_prop(c.prop);
        res.set_count(c.count);
        Relay(LocalId, protocol::Operate, res);
        for (auto [type, count] : c.after) {
            const pbcomm::PropItem* item = Player().GetBagItem(type);
            // An item used up has no entry in the bag at all, so a null pointer is read as a count
            // of 0.
            EXPECT_EQ(item ? item->count() : 0, count) << "prop " << type;
        }
        EXPECT_EQ(refreshes, c.refreshes);
    }
}

// Sends the same kinds of result first for another role and then for the local one, with the id as
// the difference. When the last item is eaten, the bag entry, the type in hand and the object
// shown there all have to go.
TEST_F(RoleActionsTest, EatingTheLastItemEmptiesTheHandAndOthersResultsLeaveTheBagAlone) {
    EnterIsland();
    Spawn({Entity(20, "role", 20.0f, 20.0f)});
    Player().AddBagItem(7, 1);
    ASSERT_EQ(SetHand(7), 7);
    protocol::OpOperateRes res;
    res.set_resulttype(protocol::ORTCollect);
    res.set_prop(9);
    res.set_count(3);
    Relay(20, protocol::Operate, res);  // another player's harvest
    EXPECT_EQ(Player().GetBagItem(9), nullptr);
    res.set_resulttype(protocol::ORTEat);
    res.set_prop(7);
    res.set_count(1);
    Relay(20, protocol::Operate, res);
    EXPECT_NE(Player().GetBagItem(7), nullptr);
    EXPECT_EQ(Local().curHandProp.Prop, 7);
    // The message is the very one relayed for role 20 just before, so a changed bag can come from
    // the role id alone.
    Relay(LocalId, protocol::Operate, res);
    EXPECT_EQ(Player().GetBagItem(7), nullptr);
    EXPECT_EQ(Local().curHandProp.Prop, 0);
    EXPECT_EQ(Local().curHandProp.Obj.Get(), nullptr);
}

// Separates what is shown from what counts. A material such as prop 9 appears in the hand as an
// object, but both the announced type and curHandProp.Prop are 0.
TEST_F(RoleActionsTest, PropsInHandCountOnlyAsToolsOrWeapons) {
    struct Case {
        int prop;
        int held;  // the type in hand and the type announced
    };
    // A tool, a weapon, an edible tool, the filled bottle (a tool), and two materials.
    const std::vector<Case> cases = {{1, 1}, {4, 4}, {6, 6}, {801, 801}, {9, 0}, {12, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prop);
        FreshCase(&c == &cases.front());
        EnterIsland();
        Role& role = Local();
        role.AddPropInHand(Global::Instance().PropConfig.GetCfg(c.prop));
        auto sent = OpsWithin(3);
        ASSERT_EQ(sent.size(), 1u);
        protocol::OpShowHandProp show;
        ASSERT_TRUE(show.ParseFromString(sent[0].data()));
        EXPECT_EQ(show.prop(), c.held);
        EXPECT_EQ(role.curHandProp.Prop, c.held);
        ASSERT_NE(role.curHandProp.Obj.Get(), nullptr) << "shown in hand whatever it counts as";
        EXPECT_EQ(role.curHandProp.Obj.Get()->GetParent(), role.handPoint.Get());
        // A null configuration empties the hand. It sends no message, unlike putting a material in
        // hand, which announces 0.
        role.AddPropInHand(nullptr);
        EXPECT_TRUE(OpsWithin(3).empty()) << "emptying the hand sent something";
        EXPECT_EQ(role.curHandProp.Prop, 0);
    }
}

// A relayed prop without a configuration is ignored and the hand stays as it was. That includes 0,
// so a relayed 0 does not empty another role's hand.
TEST_F(RoleActionsTest, RelayedPropsInHandNeedAConfiguration) {
    EnterIsland();
    Spawn({Entity(20, "role", 20.0f, 20.0f)});
    Role& other = *RoleOf(20);
    protocol::OpShowHandProp show;
    show.set_prop(4);
    Relay(20, protocol::ShowHandProp, show);
    EXPECT_EQ(other.curHandProp.Prop, 4);
    // The handle remembers this one object. Comparing it later shows that the prop was kept and
    // not rebuilt, and it turns null once the object is destroyed.
    Handle<GameObject> club = other.curHandProp.Obj;
    ASSERT_NE(club.Get(), nullptr);
    for (int unknown : {0, 77}) {
        show.set_prop(unknown);
        Relay(20, protocol::ShowHandProp, show);
        EXPECT_EQ(other.curHandProp.Prop, 4) << unknown;
        EXPECT_EQ(other.curHandProp.Obj.Get(), club.Get()) << unknown;
    }
    show.set_prop(1);
    Relay(20, protocol::ShowHandProp, show);
    EXPECT_EQ(other.curHandProp.Prop, 1);
    // The replaced prop is given a frame to disappear before the handle is checked.
    Step(1);
    EXPECT_EQ(club.Get(), nullptr) << "the previous prop stayed";
}

// A result with a flying prop id creates that prop in the scene; with id 0 it is a plain hit. The
// bag starts with two spears, and just the local role's own throw takes one, so the count stays at
// 1 through the rest of the test.
TEST_F(RoleActionsTest, AttackResultsThrowOnlyKnownPropsAndTakeOneFromTheThrowersBag) {
    EnterIsland();
    Spawn({Entity(20, "role", 20.0f, 20.0f)});
    Player().AddBagItem(5, 2);
    protocol::OpAttackResp resp;
    resp.mutable_direction()->set_x(1.0f);
    resp.set_prop(5);
    resp.set_flypropid(31);
    Relay(LocalId, protocol::OTAttack, resp);
    EXPECT_TRUE(Scene().FlyPropMng().Exist(31));
    EXPECT_EQ(Player().GetBagItem(5)->count(), 1);
    resp.set_flypropid(32);
    Relay(20, protocol::OTAttack, resp);  // another thrower's spear
    EXPECT_TRUE(Scene().FlyPropMng().Exist(32));
    EXPECT_EQ(Player().GetBagItem(5)->count(), 1);
    for (int prop : {77, 4}) {  // unknown to the tables; a weapon that is not thrown
        logs.Clear();
        resp.set_prop(prop);
        // The ids become 117 and 44, which no earlier throw used, so Exist cannot find an older
        // prop by mistake.
        resp.set_flypropid(40 + prop);
        Relay(LocalId, protocol::OTAttack, resp);
        EXPECT_TRUE(logs.Contains("找不到" + std::to_string(prop) + "的飞行道具")) << prop;
        EXPECT_FALSE(Scene().FlyPropMng().Exist(40 + prop));
    }
    EXPECT_EQ(Player().GetBagItem(5)->count(), 1);
    // A hit without a throw only turns the role and sounds the blow.
    std::size_t sounds = AudioSystem::Of(GetEngine()).Sounds().Count();
    // The message still carries prop 4 from the loop, a weapon that was refused as a throw. With
    // the id at 0 the prop is not looked up as a flying one.
    resp.set_flypropid(0);
    resp.set_target(20);
    // The x of 1 from the throws is still set. Left in, the direction would be a diagonal and the
    // forward z about -0.71 instead of -1.
    resp.mutable_direction()->set_x(0.0f);
    resp.mutable_direction()->set_y(-1.0f);
    Relay(LocalId, protocol::OTAttack, resp);
    EXPECT_NEAR(Local().GetTransform().Forward().z, -1.0f, 1e-5f);
    EXPECT_EQ(SoundsNamed("behitted_role", sounds), 1u);
}

// The role counts as dead at once, but the message box waits. Its OK button leads out of the
// scene.
TEST_F(RoleActionsTest, TheDeathNoticeComesThreeSecondsLaterAndLeadsToTheLobby) {
    EnterIsland();
    protocol::EntityDead dead;
    dead.set_entityid(LocalId);
    SendEvent(protocol::Evt_EntityDead, dead);
    EXPECT_TRUE(Local().IsDead);
    EXPECT_TRUE(Local().GetComponent<Animator>() != nullptr);
    // The message box manager may not exist yet, so its instance is tested before it is asked.
    auto shown = [] { return MsgBoxManager::Instance() && MsgBoxManager::Instance()->IsShowingBoxWith("你已死亡"); };
    Step(175);  // 2.92 s
    EXPECT_FALSE(shown());
    // Together with the 175 frames before, this makes 185, or 3.08 s, so the two checks enclose
    // the moment at 3 s.
    Step(10);
    ASSERT_TRUE(shown());
    UIMsgBox* box = MsgBoxManager::Instance()->CurrentMsgBox();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->ShownTitle().find("消  息"), std::string::npos);
    ASSERT_NE(box->btnOk.Get(), nullptr);
    box->btnOk.Get()->OnClick.Invoke();
    // Changing the scene takes frames, so the test steps until the lobby is there instead of
    // checking at once.
    EXPECT_TRUE(StepUntilScene("Lobby"));
}

}  // namespace
}  // namespace sw::test
