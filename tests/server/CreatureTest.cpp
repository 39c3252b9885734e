// Creatures, attacks, thrown props, the zombie form, crafting and dropping props, on a room
// world of the built tables (creature kinds, props, formulas) with one spawn point of one wolf,
// driven by hand: the test passes the time and reads what each player was sent.
#include "server/ServerTables.h"
#include "server/room/RoomWorld.h"
#include "tests/server/StoredBag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace sw {
namespace {

// Checks combat, forms, crafting and dropping by sending a RoomWorld the same packed messages a
// client would and comparing its answers and state with the numbers in the config tables. A test
// calls Build for a fresh room, then Enter for each player, and after that moves time on through
// Step or Teleport. What the room sends collects in `sent` until a test clears it, and Events,
// Ops, Actions and Replies decode it by kind of frame. PlayerRecord entries are shared with the
// room: tests set hunger or health on them after joining and read the outcome from the same
// record.
constexpr int Knife = 3, Spear = 5, Wood = 9, Stone = 10, Club = 4;
constexpr float HomeX = 100, HomeY = 100;

// Reads one config table, from SHOREWILD_ASSETS if it is set and otherwise from the built-in path.
// A missing or unreadable table is recorded as a failure, but the function still returns the
// record, because a fatal gtest assertion cannot be used in a function that returns a value. Later
// failures in the same test may only follow from this one.
template <typename Record>
Record Table(const char* name) {
    const char* assets = std::getenv("SHOREWILD_ASSETS");
    Record record;
    const auto bytes = ServerTables::ReadAsset(assets ? assets : SHOREWILD_DEFAULT_ASSETS, name);
    EXPECT_TRUE(bytes && record.ParseFromString(*bytes)) << name;
    return record;
}

// One captured frame. The payload stays serialized because its message type depends on the
// command, and for wrapped frames also on the type inside the envelope.
struct Sent {
    protocol::EClientMsg Cmd;
    std::string Payload;
};

class CreatureTest : public ::testing::Test {
protected:
    // Replaces the room, but leaves `sent`, `records` and `now` as they were, so a test that
    // builds several rooms has to clear or reset those itself. A count of 0 gives a map without
    // creatures, for tests that need only players.
    void Build(int kind, int count = 1) {
        const char* assets = std::getenv("SHOREWILD_ASSETS");
        tables = ServerTables::Load(assets ? assets : SHOREWILD_DEFAULT_ASSETS);
        pbcfg::MapInitData map;
        auto* point = map.add_aipointlist();
        point->add_aitype(kind);
        point->set_initx(HomeX);
        point->set_inity(HomeY);
        // Equal minimum and maximum fix the return delay at 20 seconds, so a test can check just
        // before and just after it. The first creature does not wait for this delay: tests find it
        // after half a second.
        point->mutable_spawntime()->set_min(20);
        point->mutable_spawntime()->set_max(20);
        point->set_activeradius(10);
        point->set_count(count);
        map.mutable_playerinitpos()->set_x(HomeX);
        // Players start 35 from the spawn point, far enough that the wolf leaves them alone until
        // a test moves them closer.
        map.mutable_playerinitpos()->set_y(HomeY + 35);
        world = WorldTables::From(Table<pbcfg::NatureResCfgList>("nature_res_cfg"),
                                  Table<pbcfg::PropCfgList>("prop_cfg"), map);
        world.SetCreatures(Table<pbcfg::AICfgList>("ai_cfg"), Table<pbcfg::AnimalResList>("animal_res_cfg"));
        // A list placed in `formulas` has to be there before Build runs; setting it later does not
        // reach this room.
        world.SetFormulas(formulas ? *formulas : Table<pbcfg::PropFormualList>("prop_formula_cfg"));
        room = std::make_unique<RoomWorld>(
            1, tables, world,
            [this](std::uint64_t session, protocol::EClientMsg cmd, std::span<const std::uint8_t> payload) {
                // The bytes are copied because a span does not own them and the tests read them
                // long after the callback has returned.
                sent[session].push_back({cmd, std::string(payload.begin(), payload.end())});
            },
            [](const PlayerRecord&) { return true; }, 99);
    }

    // Enters a player with full needs and the given bag (prop to amount), then asks for the game
    // data as a client does after joining. The returned reference stays valid while other players
    // enter, since inserting into a std::map moves no elements. Entering a session again reuses
    // its record, so health, needs, space and bag are set afresh here.
    PlayerRecord& Enter(std::uint64_t session, std::map<int, int> bag = {}) {
        PlayerRecord& record = records[session];
        record.Id = static_cast<std::int64_t>(session);
        record.Name = "p" + std::to_string(session);
        record.CurBlood = record.Hunger = record.Thirst = 100;
        record.SpaceID = 1;
        record.BagData = test::StoredBag(bag);
        room->Join(session, Entity(session), record, now);
        room->OnGameData(session, now);
        return record;
    }
    // Entity ids are offset from session ids (session 1 is entity 11), so a mix-up of the two
    // shows in the checks.
    static std::int32_t Entity(std::uint64_t session) { return 10 + static_cast<std::int32_t>(session); }

    // Advances the clock in ticks of 0.05 s. The tick count is rounded, not cut off, so a quotient
    // that lands just under a whole number loses no tick: 0.25 s gives 5 ticks, 19 s gives 380.
    // Anything under 0.025 s runs none.
    void Step(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.05)); ++i) {
            now += 0.05;
            room->Tick(now);
        }
    }
    // Moves the player by hand (reports within its speed), then lets the area update.
    void Teleport(std::uint64_t session, float x, float y) {
        // Held by reference because the loop has to see the position the room accepted after each
        // report. If the room refused the moves, the distance would not shrink and the loop would
        // not end, so the target must be a place the player can reach.
        const RoomPlayer& player = *room->FindPlayer(session);
        while (std::hypot(x - player.X, y - player.Y) > 0.01f) {
            const float dx = x - player.X, dy = y - player.Y, d = std::hypot(dx, dy);
            // At most 0.5 per 0.1 s is a speed of 5 per second. A walk of 6 takes 12 reports and
            // 1.2 s of clock time, during which this loop does not call Tick.
            const float step = std::min(d, 0.5f);
            now += 0.1;
            protocol::OpStopMove stop;
            stop.set_x(player.X + dx / d * step);
            stop.set_y(player.Y + dy / d * step);
            Op(session, protocol::StopMove, stop);
        }
        // Five ticks let creatures and the area react to the new position before the test goes on.
        Step(0.25);
    }
    // Wraps the message in the OpPack envelope and hands it to the room at the current time; it
    // does not advance the clock, so two calls in a row happen at the same instant.
    template <typename Message>
    void Op(std::uint64_t session, protocol::EOpType type, const Message& data) {
        protocol::OpPack pack;
        pack.set_optype(type);
        pack.set_data(data.SerializeAsString());
        room->OnOperate(session, pack, now);
    }
    void Attack(std::uint64_t session, float dx, float dy, int weapon) {
        protocol::OpAttack attack;
        attack.mutable_direction()->set_x(dx);
        attack.mutable_direction()->set_y(dy);
        attack.set_weapon(weapon);
        Op(session, protocol::OTAttack, attack);
    }
    // Collects the events of one type sent to the session since `sent` was last cleared, in
    // sending order. Events are wrapped twice: the frame holds a GameEventPackage, whose data
    // holds the message.
    template <typename Message>
    std::vector<Message> Events(std::uint64_t session, protocol::EGameEvent type) {
        std::vector<Message> out;
        for (const auto& frame : sent[session]) {
            protocol::GameEventPackage package;
            if (frame.Cmd == protocol::GameEvent && package.ParseFromString(frame.Payload) &&
                package.eventtype() == type) {
                out.emplace_back().ParseFromString(package.data());
            }
        }
        return out;
    }
    // Like Events, but for answers that come back in the OpPack envelope under ReqOperate.
    template <typename Message>
    std::vector<Message> Ops(std::uint64_t session, protocol::EOpType type) {
        std::vector<Message> out;
        for (const auto& frame : sent[session]) {
            protocol::OpPack pack;
            if (frame.Cmd == protocol::ReqOperate && pack.ParseFromString(frame.Payload) && pack.optype() == type) {
                out.emplace_back().ParseFromString(pack.data());
            }
        }
        return out;
    }
    std::vector<protocol::AIAction> Actions(std::uint64_t session) {
        std::vector<protocol::AIAction> out;
        for (const auto& frame : sent[session]) {
            if (frame.Cmd == protocol::AIActionMsg) {
                out.emplace_back().ParseFromString(frame.Payload);
            }
        }
        return out;
    }
    // For answers whose payload is the message itself, with no envelope around it.
    template <typename Message>
    std::vector<Message> Replies(std::uint64_t session, protocol::EClientMsg cmd) {
        std::vector<Message> out;
        for (const auto& frame : sent[session]) {
            if (frame.Cmd == cmd) {
                out.emplace_back().ParseFromString(frame.Payload);
            }
        }
        return out;
    }
    // Counts from the serialized bag in the player's record, so it checks what would be stored. A
    // prop missing from the bag counts as 0.
    int BagCount(std::uint64_t session, int prop) {
        pbcfg::Bag bag;
        bag.ParseFromString(records[session].BagData);
        const auto found = bag.list().find(prop);
        return found == bag.list().end() ? 0 : found->second.count();
    }
    // Needs a creature to have spawned already: the size check does not stop the test, and the
    // line after it dereferences the first entry. The reference follows the creature as it moves
    // but must not be used once the creature has died, so tests that kill it keep its id instead.
    const Creature& OnlyCreature() {
        EXPECT_EQ(room->Creatures().size(), 1u);
        return room->Creatures().begin()->second;
    }

    ServerTables tables;
    WorldTables world;
    std::optional<pbcfg::PropFormualList> formulas;
    // Declared after `tables` and `world`, so it is destroyed before the tables it was built with.
    std::unique_ptr<RoomWorld> room;
    std::map<std::uint64_t, std::vector<Sent>> sent;
    std::map<std::uint64_t, PlayerRecord> records;
    // Runs on across rooms built in one test; it is not set back between cases.
    double now = 10;
};

constexpr int Wolf = 2, Rabbit = 1;

TEST_F(CreatureTest, AWolfWandersItsAreaChasesANearPlayerBitesAndGivesUpFarAway) {
    Build(Wolf);
    Enter(1);
    Step(30);
    const Creature& wolf = OnlyCreature();
    const auto& kind = *world.Creature(Wolf);
    // The player at 35 from home is out of reach: the wolf idles and wanders, and stays near home.
    bool wandered = false;
    for (const auto& action : Actions(1)) {
        EXPECT_NE(action.type(), protocol::Chase);
        wandered = wandered || action.type() == protocol::Wander;
    }
    EXPECT_TRUE(wandered);
    // The wolf may pick points within the active radius of 10 and stray from there by its chase
    // range, which gives the bound; 0.01 absorbs float rounding.
    EXPECT_LE(std::hypot(wolf.X - HomeX, wolf.Y - HomeY), 10 + kind.chaserange() + 0.01f);

    // Standing beside the wolf: it chases, gets ready and bites for its power.
    sent.clear();
    Teleport(1, wolf.X + 6, wolf.Y);
    Step(4);
    const auto actions = Actions(1);
    std::vector<protocol::EAIAction> kinds;
    for (const auto& action : actions) {
        EXPECT_EQ(action.entityid(), wolf.ID);
        kinds.push_back(action.type());
    }
    // Stops the test here if there are fewer than three actions, since the next checks index them
    // directly.
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds[0], protocol::Chase);
    protocol::AIChase chase;
    chase.ParseFromString(actions[0].data());
    EXPECT_EQ(chase.target(), Entity(1));
    EXPECT_LE(chase.speed(), kind.runspeed());
    EXPECT_EQ(kinds[1], protocol::ReadyToAttack);
    EXPECT_EQ(kinds[2], protocol::Attack);
    // The number of bites in 4 seconds depends on the table, so they are counted and the health
    // loss is computed from the count.
    const int bites = static_cast<int>(std::count(kinds.begin(), kinds.end(), protocol::Attack));
    EXPECT_FLOAT_EQ(records[1].CurBlood, 100 - bites * kind.power());

    // Walking off beyond twice the chase range: it gives up and wanders home.
    sent.clear();
    Teleport(1, std::min(250.0f, wolf.X + 45), wolf.Y);
    bool gaveUp = false;
    for (const auto& action : Actions(1)) {
        gaveUp = gaveUp || action.type() == protocol::Wander;
    }
    EXPECT_TRUE(gaveUp);
    EXPECT_LE(std::hypot(wolf.X - HomeX, wolf.Y - HomeY), 10 + kind.chaserange() + 0.01f);
}

TEST_F(CreatureTest, AHurtCreatureRunsAwayDiesLeavesMeatThatEmptiesAndComesBackLater) {
    Build(Rabbit);
    Enter(1, {{Knife, 30}});
    Step(0.5);
    const std::int32_t rabbit = OnlyCreature().ID;
    const auto& kind = *world.Creature(Rabbit);
    const float power = world.Prop(Knife)->power();
    const auto strike = [&] {
        const RoomPlayer& me = *room->FindPlayer(1);
        Step(1.0);
        room->PlaceCreature(rabbit, me.X + 1, me.Y);
        sent.clear();
        Attack(1, 1, 0, Knife);
    };
    Teleport(1, HomeX, HomeY);
    strike();
    auto attacks = Ops<protocol::OpAttackResp>(1, protocol::OTAttack);
    ASSERT_EQ(attacks.size(), 1u);
    EXPECT_EQ(attacks[0].target(), rabbit);
    EXPECT_FLOAT_EQ(room->FindCreature(rabbit)->Blood, kind.blood() - power);
    // 30 - 12 = 18 is above a third; 6 is below: it runs.
    strike();
    ASSERT_TRUE(room->FindCreature(rabbit));
    EXPECT_EQ(room->FindCreature(rabbit)->Action, protocol::RunAway);
    EXPECT_FLOAT_EQ(room->FindCreature(rabbit)->Speed, kind.runspeed());
    strike();
    const double diedAt = now;
    EXPECT_FALSE(room->FindCreature(rabbit));
    const auto dead = Events<protocol::EntityDead>(1, protocol::Evt_EntityDead);
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_EQ(dead[0].entityid(), rabbit);
    const auto meat = Events<protocol::NatureResDynamic>(1, protocol::EvtNatureResAdd);
    ASSERT_EQ(meat.size(), 1u);
    EXPECT_EQ(meat[0].fromentityid(), rabbit);
    EXPECT_EQ(meat[0].resname(), world.Leftover(Rabbit)->resname());

    // The meat is cut with the knife until it is gone, one cut per operate cooldown.
    const int cuts = world.Leftover(Rabbit)->maxcount();
    for (int i = 0; i < cuts; ++i) {
        if (i > 0) {
            Step(tables.Role.humanoperatecd());
        }
        protocol::OpOperate cut;
        cut.set_resid(meat[0].id());
        cut.set_curhandprop(Knife);
        Op(1, protocol::Operate, cut);
    }
    EXPECT_GT(BagCount(1, 12), 0);
    const auto emptied = Events<protocol::NatureResEmpty>(1, protocol::EvtNatureResEmpty);
    ASSERT_EQ(emptied.size(), 1u);
    EXPECT_EQ(emptied[0].list(0), meat[0].id());
    EXPECT_FALSE(room->FindResource(meat[0].id()));

    // The spawn point brings another after its spawn time (20 s), not before.
    Step(diedAt + 19 - now);
    EXPECT_TRUE(room->Creatures().empty());
    Step(1.5);
    EXPECT_EQ(room->Creatures().size(), 1u);
}

TEST_F(CreatureTest, AThrownSpearEndsAtTheCreatureItHitsOrAtItsRangeWithZero) {
    Build(Wolf);
    Enter(1, {{Spear, 2}});
    Teleport(1, HomeX - 25, HomeY);
    const std::int32_t wolf = OnlyCreature().ID;
    const auto& spear = *world.Prop(Spear);
    struct Case {
        const char* Name;
        float WolfDy;  // the wolf 10 ahead, beside the line by this much
        bool Hits;
    } cases[] = {{"hit", 0.0f, true}, {"miss", 8.0f, false}};
    int thrown = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const RoomPlayer& me = *room->FindPlayer(1);
        Step(1.5);
        // Placed after the wait, which lets the cooldown pass but also lets the wolf move.
        room->PlaceCreature(wolf, me.X + 10, me.Y + c.WolfDy);
        sent.clear();
        Attack(1, 1, 0, Spear);
        ++thrown;
        const auto attacks = Ops<protocol::OpAttackResp>(1, protocol::OTAttack);
        ASSERT_EQ(attacks.size(), 1u);
        EXPECT_GT(attacks[0].flypropid(), 0);
        EXPECT_EQ(attacks[0].prop(), Spear);
        // The spear leaves the bag when thrown, whether or not it hits: 1 is left after the first
        // throw and 0 after the second.
        EXPECT_EQ(BagCount(1, Spear), 2 - thrown);
        // Before its range is flown it has not ended unless it hit.
        const double range = spear.maxflydistance() / spear.flyspeed();
        room->PlaceCreature(wolf, me.X + 10, me.Y + c.WolfDy);
        // `range` is a time, distance divided by speed. A hit has to end within 0.75 s; a miss is
        // checked 0.1 s before the full flight time and again 0.1 s after it, two ticks on either
        // side.
        Step(c.Hits ? 0.75 : range - 0.1);
        auto ends = Events<protocol::FlyPropDestroy>(1, protocol::EvtFlyPropDestroy);
        if (!c.Hits) {
            EXPECT_TRUE(ends.empty());
            Step(0.2);
            ends = Events<protocol::FlyPropDestroy>(1, protocol::EvtFlyPropDestroy);
        }
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].id(), attacks[0].flypropid());
        EXPECT_EQ(ends[0].target(), c.Hits ? wolf : 0);
        EXPECT_TRUE(room->Flights().empty());
    }
    // Checked after both throws: the wolf lost the spear's power exactly once, so the miss did no
    // damage.
    EXPECT_FLOAT_EQ(room->FindCreature(wolf)->Blood, world.Creature(Wolf)->blood() - spear.power());
}

TEST_F(CreatureTest, AStarvingHumanBittenToDeathBecomesAZombieWhoSprintsAndDiesForGood) {
    struct Case {
        const char* Name;
        // Only a human with both values at 0 turns; the middle case shows that hunger alone is not
        // enough.
        float Hunger, Thirst;
        bool Zombie;
    } cases[] = {{"starving", 0, 0, true}, {"only hungry", 0, 20, false}, {"fed", 50, 50, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Build(Wolf);
        // The captured frames of the previous case outlive its room, so they are dropped before
        // the player enters the new one.
        sent.clear();
        PlayerRecord& me = Enter(1);
        Step(0.5);
        Teleport(1, HomeX, HomeY);
        // Set after the walk, so that the time it took does not change the values under test.
        // Health of 5 lets the wolf kill within the 3 seconds below.
        me.Hunger = c.Hunger;
        me.Thirst = c.Thirst;
        me.CurBlood = 5;
        room->PlaceCreature(OnlyCreature().ID, room->FindPlayer(1)->X + 1, room->FindPlayer(1)->Y);
        sent.clear();
        Step(3);
        const auto change = Events<protocol::ChangeForm>(1, protocol::EvtChangeForm);
        const auto dead = Events<protocol::EntityDead>(1, protocol::Evt_EntityDead);
        if (!c.Zombie) {
            EXPECT_TRUE(change.empty());
            ASSERT_EQ(dead.size(), 1u);
            // Final death takes the player out of the space that Enter had set to 1.
            EXPECT_EQ(me.SpaceID, 0);
            continue;
        }
        ASSERT_EQ(change.size(), 1u);
        EXPECT_EQ(change[0].form(), pbcomm::FormZombie);
        EXPECT_EQ(change[0].entityid(), Entity(1));
        EXPECT_FLOAT_EQ(change[0].speed(), tables.Role.zombiespeed());
        const auto speed = Events<protocol::UpdateSpeed>(1, protocol::EvtUpdateSpeed);
        ASSERT_EQ(speed.size(), 1u);
        EXPECT_FLOAT_EQ(speed[0].speed(), tables.Role.zombiespeed());
        EXPECT_TRUE(dead.empty());
        EXPECT_EQ(room->FindPlayer(1)->Form, pbcomm::FormZombie);
        const float full = tables.Role.zombielevelcfgs(0).maxblood();
        EXPECT_LE(me.CurBlood, full);
        // The new zombie starts at full health, but the wolf may go on biting in the rest of the 3
        // seconds; the bound allows three bites and 5 more for the steady loss.
        EXPECT_GT(me.CurBlood, full - 3 * world.Creature(Wolf)->power() - 5);

        // The sprint: the zombie speed, then back after its duration.
        Teleport(1, HomeX + 60, HomeY);
        sent.clear();
        Op(1, protocol::ZombieOperate, protocol::RequestGameData{});
        // The sprint is answered as an operation, while the return to normal speed arrives as an
        // event, hence the two different helpers.
        const auto sprint = Ops<protocol::UpdateSpeed>(1, protocol::ZombieOperate);
        ASSERT_EQ(sprint.size(), 1u);
        EXPECT_FLOAT_EQ(sprint[0].speed(), tables.Role.zombiemaxspeed());
        Op(1, protocol::ZombieOperate, protocol::RequestGameData{});  // within the cooldown: refused
        EXPECT_EQ(Ops<protocol::UpdateSpeed>(1, protocol::ZombieOperate).size(), 1u);
        Step(tables.Role.zombieaddspeedduring() + 0.1);
        const auto back = Events<protocol::UpdateSpeed>(1, protocol::EvtUpdateSpeed);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_FLOAT_EQ(back[0].speed(), tables.Role.zombiespeed());

        // Health runs out at the zombie's rate; at 0 it dies for good.
        const float before = me.CurBlood;
        Step(2);
        // A tolerance is used because the loss adds up in small float steps over 40 ticks.
        EXPECT_NEAR(me.CurBlood, before - 2 * tables.Role.zombielevelcfgs(0).blooddeclinerate(), 0.01f);
        me.CurBlood = 0.2f;
        sent.clear();
        Step(1);
        EXPECT_EQ(Events<protocol::EntityDead>(1, protocol::Evt_EntityDead).size(), 1u);
        EXPECT_EQ(me.SpaceID, 0);
        // A restart enters as a human again.
        me.CurBlood = 100;
        // Health is restored before joining again, since the record still holds that of the dead
        // zombie. The last argument marks the restart.
        room->Join(1, Entity(1), me, now, true);
        EXPECT_EQ(room->FindPlayer(1)->Form, pbcomm::FormHuman);
    }
}

TEST_F(CreatureTest, AZombieKillsAHumanIntoAZombieAndAttacksNeverHitTheAttacker) {
    Build(Wolf, 0);
    Enter(1, {{Club, 1}});
    PlayerRecord& victim = Enter(2);
    Teleport(1, 50, 50);
    // Puts the victim 1.5 along positive x, so a blow toward -1 faces away from it and one toward
    // 1 reaches it.
    Teleport(2, 51.5f, 50);
    // Facing away: nothing is hit, not even the attacker.
    sent.clear();
    Attack(1, -1, 0, Club);
    auto attacks = Ops<protocol::OpAttackResp>(1, protocol::OTAttack);
    ASSERT_EQ(attacks.size(), 1u);
    // A miss is still answered, with target 0; a refused attack gets no answer at all, which is
    // how the checks below tell the two apart.
    EXPECT_EQ(attacks[0].target(), 0);
    EXPECT_FLOAT_EQ(records[1].CurBlood, 100);
    // A weapon not in the bag: refused, nothing sent.
    Step(1.5);
    sent.clear();
    Attack(1, 1, 0, Spear);
    EXPECT_TRUE(Ops<protocol::OpAttackResp>(1, protocol::OTAttack).empty());
    // Within the cooldown: refused.
    Attack(1, 1, 0, Club);
    Attack(1, 1, 0, Club);
    // One answer for three attempts at the same instant: the refused spear did not start a
    // cooldown, the first club blow did, and the second was turned away by it.
    EXPECT_EQ(Ops<protocol::OpAttackResp>(1, protocol::OTAttack).size(), 1u);
    EXPECT_FLOAT_EQ(victim.CurBlood, 100 - world.Prop(Club)->power());
    // The first player as a zombie kills the second, who rises as a zombie.
    victim.CurBlood = 1;
    // Sets the form directly, without the usual change, so the attacker gets no change event.
    room->MutablePlayer(1)->Form = pbcomm::FormZombie;
    Step(1.5);
    sent.clear();
    // Weapon 0 names no prop from the bag; the zombie strikes without one.
    Attack(1, 1, 0, 0);
    // The victim entered with hunger and thirst at 100, unlike the starving human above: here it
    // is being killed by a zombie that turns it.
    EXPECT_EQ(room->FindPlayer(2)->Form, pbcomm::FormZombie);
    EXPECT_EQ(Events<protocol::ChangeForm>(2, protocol::EvtChangeForm).size(), 1u);
}

TEST_F(CreatureTest, CraftingSucceedsOrIsRefusedOnEachNeedAndAFailedRollChargesTheNeeds) {
    pbcfg::PropFormualList list = Table<pbcfg::PropFormualList>("prop_formula_cfg");
    // A formula that cannot succeed makes the failed roll certain instead of random. It costs one
    // stone and 1 hunger.
    auto* unlucky = list.add_list();
    unlucky->set_targetprop(15);
    unlucky->set_probability(0);
    unlucky->set_needhunger(1);
    auto* need = unlucky->add_needprops();
    need->set_type(Stone);
    need->set_count(1);
    // Removes the tenth entry by position, so that the added formula is the only one for prop 15;
    // if the table's order changes, this index has to change too. The new formula is filled in
    // before this, as erasing may disturb pointers into the list.
    list.mutable_list()->erase(list.mutable_list()->begin() + 9);  // the table's own 15
    formulas = list;
    Build(Wolf, 0);
    const pbcfg::PropFormula& axe = *world.Formula(1);  // 3 stones
    struct Case {
        const char* Name;
        int Target;
        int Stones;
        float Hunger;
        protocol::EError Err;
        // Worked from the needs: 5 stones less 3 leaves 2 for a made axe, 5 less 1 leaves 4 for
        // the failed roll, and a refusal leaves the stones untouched.
        int StonesAfter;
        int TargetAfter;
    } cases[] = {
        {"made", 1, 5, 50, protocol::EErrorNone, 2, 1},
        {"needs met exactly", 1, 3, axe.needhunger(), protocol::EErrorNone, 0, 1},
        {"a material short", 1, 2, 50, protocol::ErrorUnkonw, 2, 0},
        {"too hungry", 1, 5, axe.needhunger() - 0.5f, protocol::ErrorUnkonw, 5, 0},
        {"no such formula", 77, 5, 50, protocol::ErrorUnkonw, 5, 0},
        {"failed roll", 15, 5, 50, protocol::ErrMakePropFailed, 4, 0},
    };
    // Each case gets its own session, so replies and bags do not mix and nothing has to be
    // cleared.
    std::uint64_t session = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PlayerRecord& me = Enter(session, {{Stone, c.Stones}});
        // Set after Enter, which fills hunger to 100.
        me.Hunger = c.Hunger;
        protocol::PropMake make;
        make.set_targetprop(c.Target);
        room->OnMakeProp(session, make, now);
        const auto replies = Replies<protocol::PropMakeResp>(session, protocol::MakeProp);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].err(), c.Err);
        EXPECT_EQ(replies[0].targetprop(), c.Target);
        // Refusals have to report the current hunger too, not just successful crafts.
        EXPECT_FLOAT_EQ(replies[0].hunger(), me.Hunger);
        EXPECT_EQ(BagCount(session, Stone), c.StonesAfter);
        EXPECT_EQ(BagCount(session, c.Target), c.TargetAfter);
        // A failed roll counts as charged: only ErrorUnkonw means that nothing was taken. For prop
        // 15 hunger goes from 50 to 49.
        const bool charged = c.Err != protocol::ErrorUnkonw;
        const float spent = c.Target == 1 ? axe.needhunger() : 1.0f;
        EXPECT_FLOAT_EQ(me.Hunger, charged ? c.Hunger - spent : c.Hunger);
        ++session;
    }
}

TEST_F(CreatureTest, DroppingAPropDropsTheWholeStackAndAnAbsentPropIsRefused) {
    Build(Wolf, 0);
    Enter(1, {{Wood, 4}});
    // The message names just the prop and no amount, so a single request has to empty the stack of
    // 4.
    protocol::DropPropMsg drop;
    drop.set_prop(Wood);
    Op(1, protocol::DropProp, drop);
    Op(1, protocol::DropProp, drop);
    // Drop results come under their own command and not in the operation envelope, so Replies
    // reads them although the request went through Op.
    const auto replies = Replies<protocol::DropPropResp>(1, protocol::DropPropResult);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].err(), protocol::EErrorNone);
    EXPECT_EQ(replies[0].prop(), Wood);
    EXPECT_EQ(replies[1].err(), protocol::ErrDontHaveProp);
    EXPECT_EQ(BagCount(1, Wood), 0);
}

}  // namespace
}  // namespace sw
