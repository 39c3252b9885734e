// The room rules on their own: a world with small tables, driven by hand (the test passes the
// time), its messages captured per player. Covers the area of interest, movement relays and
// clamping, gathering, eating, resources emptying and growing back, needs, death and refusals.
#include "server/ServerTables.h"
#include "server/room/AoiGrid.h"
#include "server/room/RoomWorld.h"
#include "tests/server/StoredBag.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace sw {
namespace {

// A single RoomWorld runs here without sockets or threads: the fixture fills small tables, calls
// the room directly and files each message it sends under the receiving session. Enter puts a
// player in, Op and its helpers act at the present time, and Step moves the time on and ticks.
// Some answers come within the call and others only on a tick, so the tests Take what is waiting,
// act, Step if needed and then read. The room works on the very records the fixture holds, so
// tests can set needs directly and see them change. AoiGrid is tested apart, against a plain
// search.
struct Sent {
    protocol::EClientMsg Cmd;
    std::string Payload;
};

// One gathering rule with a single kind of yield. Tool 0 asks for no tool, and the default
// probability of 1 leaves no gathering to chance; only the amount between low and high is rolled.
pbcfg::NatureResCfg NatureRule(pbcomm::EResType type, float needHunger, float needThirst, int prop, int tool,
                               int low, int high, float revive, float probability = 1.0f) {
    pbcfg::NatureResCfg rule;
    rule.set_type(type);
    rule.set_needhunger(needHunger);
    rule.set_needthirst(needThirst);
    rule.set_probability(probability);
    rule.add_hasproptypes(prop);
    rule.set_collecttool(tool);
    rule.mutable_countrange()->set_min(low);
    rule.mutable_countrange()->set_max(high);
    rule.set_revivetime(revive);
    return rule;
}

// Property values are text in this table, so "40" is passed as a string. Every prop is marked as a
// tool, and the edible flag is what sets food and drink apart.
pbcfg::PropCfg Prop(int type, bool edible, std::initializer_list<std::pair<pbcomm::EProperty, const char*>> values) {
    pbcfg::PropCfg prop;
    prop.set_type(type);
    prop.set_istool(true);
    prop.set_edible(edible);
    for (const auto& [property, value] : values) {
        auto* item = prop.add_propertylist();
        item->set_property(property);
        item->set_value(value);
    }
    return prop;
}

pbcfg::NatureResPB Placed(int id, pbcomm::EResType type, int maxCount, float x, float y, float radius,
                          const char* name) {
    pbcfg::NatureResPB res;
    res.set_id(id);
    res.set_res(type);
    res.set_maxcount(maxCount);
    res.set_x(x);
    res.set_y(y);
    res.set_radius(radius);
    res.set_resname(name);
    return res;
}

// Resource ids and prop ids are separate ranges: Tree and Axe are both 1, but one is sent as the
// resource and the other as the prop in the hand.
constexpr int Tree = 1, Pond = 2, Bush = 3;
constexpr int Axe = 1, Bottle = 8, FullBottle = 801, Berry = 7, Wood = 9;

class RoomWorldTest : public ::testing::Test {
protected:
    RoomWorldTest() {
        // The expected values below count on these: needs are charged once a second, players see
        // 40 units far, emptied resources are looked at every 5 s, and a mover is relayed at most
        // once in 0.1 s.
        tables.Global.set_rolepropertyupdaterate(1.0f);
        tables.Global.set_aoidistance(40.0f);
        tables.Global.set_naturecheckresrate(5.0f);
        tables.Global.set_roleupdaterate(0.1f);
        // Cleared so that the two levels added below are the only ones.
        tables.Role.Clear();
        tables.Role.set_speed(5.0f);
        tables.Role.set_collider(0.5f);
        // Levels are chosen by minutes online while a record's OnlineTime is in seconds, so level
        // 2 begins at an OnlineTime of 60. One maximum serves health, hunger and thirst alike.
        const struct {
            int Level;
            float From, To, Max, Hunger, Thirst;
        } levels[] = {{1, 0, 1, 100, 0.2f, 0.3f}, {2, 1, 1e6f, 120, 0.1f, 0.1f}};
        for (const auto& l : levels) {
            auto* level = tables.Role.add_levelcfg();
            level->set_level(l.Level);
            level->set_onlineminute(l.From);
            level->set_maxonlineminute(l.To);
            level->set_maxblood(l.Max);
            level->set_maxhunger(l.Max);
            level->set_maxthirst(l.Max);
            level->set_hungerdeclinerate(l.Hunger);
            level->set_thirstdeclinerate(l.Thirst);
        }
        // Wood costs 5 hunger and 3 thirst and gives 1 to 3. Water needs the empty bottle and
        // gives full ones. Fruit needs no tool and gives exactly 2.
        pbcfg::NatureResCfgList rules;
        *rules.add_list() = NatureRule(pbcomm::Wood, 5, 3, Wood, Axe, 1, 3, 60);
        *rules.add_list() = NatureRule(pbcomm::Water, 1, 0, FullBottle, Bottle, 1, 5, 0);
        *rules.add_list() = NatureRule(pbcomm::Fruit, 2, 1, Berry, 0, 2, 2, 120);
        pbcfg::PropCfgList props;
        *props.add_list() = Prop(Axe, false, {});
        *props.add_list() = Prop(Bottle, false, {});
        *props.add_list() = Prop(FullBottle, true, {{pbcomm::EPThirst, "40"}});
        *props.add_list() = Prop(Berry, true, {{pbcomm::EPHunger, "10"}, {pbcomm::EPThirst, "5"}});
        pbcfg::MapInitData map;
        *map.add_resources() = Placed(Tree, pbcomm::Wood, 2, 100, 100, 2.5f, "tree");
        *map.add_resources() = Placed(Pond, pbcomm::Water, 0, 110, 100, 5, "pond");
        *map.add_resources() = Placed(Bush, pbcomm::Fruit, 4, 100, 110, 2, "fruit_bush");
        // No range is given around this point, so newcomers without a remembered place all stand
        // at exactly (100, 104), which is 4 from the tree.
        map.mutable_playerinitpos()->set_x(100);
        map.mutable_playerinitpos()->set_y(104);
        world = WorldTables::From(rules, props, map);
        room = std::make_unique<RoomWorld>(
            7, tables, world,
            [this](std::uint64_t session, protocol::EClientMsg cmd, std::span<const std::uint8_t> payload) {
                // A span does not own its bytes, so the payload is copied before the call returns.
                sent[session].push_back({cmd, std::string(payload.begin(), payload.end())});
            },
            [this](const PlayerRecord& record) {
                // Keeps a copy for each save, which shows the record as it was at that moment, and
                // tells the room that the save worked.
                saved.push_back(record);
                return true;
            },
            1234);
    }

    // Enters player `session` (entity id 10 + session) with full needs and asks for the game data.
    PlayerRecord& Enter(std::uint64_t session, std::map<int, int> bag = {}) {
        // The room goes on working on this record, and a std::map leaves its elements in place
        // when others are added, so the returned reference shows the live values however many
        // players enter later.
        PlayerRecord& record = records[session];
        record.Id = static_cast<std::int64_t>(session);
        record.Name = "p" + std::to_string(session);
        // Entering again refills the needs and replaces the bag, but OnlineTime is left as it was.
        record.CurBlood = record.Hunger = record.Thirst = 100;
        record.SpaceID = 7;
        record.BagData = test::StoredBag(bag);
        room->Join(session, Entity(session), record, now);
        // Asking for the game data follows the join, as a client does it. The reply then waits in
        // the player's queue, so tests that look for later messages call Take first.
        room->OnGameData(session, now);
        return record;
    }
    // Keeps entity ids apart from session numbers, so that a mix-up of the two shows: session 2 is
    // entity 12.
    static std::int32_t Entity(std::uint64_t session) { return 10 + static_cast<std::int32_t>(session); }

    void Step(double seconds = 0.05) {
        // Rounded, because a quotient such as 0.2 / 0.05 may come out just below a whole number,
        // and cutting it off would lose a tick.
        const int steps = static_cast<int>(std::lround(seconds / 0.05));
        for (int i = 0; i < steps; ++i) {
            now += 0.05;
            room->Tick(now);
        }
    }

    // Hands one operation to the room at the present time without a tick, so whatever the room
    // holds back for the tick is not sent until Step. A role of 0 stands for the sender itself.
    template <typename Message>
    void Op(std::uint64_t session, protocol::EOpType type, const Message& data, std::int32_t role = 0) {
        protocol::OpPack pack;
        pack.set_optype(type);
        pack.set_oprole(role);
        pack.set_data(data.SerializeAsString());
        room->OnOperate(session, pack, now);
    }
    void Move(std::uint64_t session, float x, float y, float vx = 5, float vy = 0) {
        protocol::OpMove move;
        move.set_x(x);
        move.set_y(y);
        move.set_velocityx(vx);
        move.set_velocityy(vy);
        Op(session, protocol::Move, move);
    }
    // Walks at the role's speed in reports every 0.1 s, then stops there.
    void WalkTo(std::uint64_t session, float x, float y) {
        // A reference to the room's own player, so each pass measures from the point the room
        // accepted. The player must be able to move: for a dead one the distance would never
        // shrink and the loop would not end.
        const RoomPlayer& player = *room->FindPlayer(session);
        while (std::hypot(x - player.X, y - player.Y) > 0.01f) {
            const float dx = x - player.X, dy = y - player.Y;
            const float d = std::hypot(dx, dy);
            const float step = std::min(d, 0.5f);
            Step(0.1);
            Move(session, player.X + dx / d * step, player.Y + dy / d * step, dx / d * 5, dy / d * 5);
        }
        protocol::OpStopMove stop;
        stop.set_x(x);
        stop.set_y(y);
        Op(session, protocol::StopMove, stop);
        // Gives the room four more ticks, so that area updates caused by the walk are out before
        // the caller looks.
        Step(0.2);
    }
    protocol::OpOperateRes Operate(std::uint64_t session, int res, int hand) {
        // Drops what was waiting, so that the single result below is the answer to this request.
        // No tick runs in here, so needs change only by what the operation costs or gives.
        Take(session);
        protocol::OpOperate operate;
        operate.set_resid(res);
        operate.set_curhandprop(hand);
        Op(session, protocol::Operate, operate);
        const auto results = Ops<protocol::OpOperateRes>(session, protocol::Operate);
        EXPECT_EQ(results.size(), 1u);
        return results.empty() ? protocol::OpOperateRes{} : results.back().second;
    }

    // Everything sent to `session` since the last Take.
    std::vector<Sent> Take(std::uint64_t session) { return std::exchange(sent[session], {}); }
    // Reading empties the session's whole queue unless keep is set, not just the events that
    // match. A test that wants two kinds of message from one stretch must keep it on the first
    // read, or use Ops or Count before this.
    template <typename Message>
    std::vector<Message> Events(std::uint64_t session, protocol::EGameEvent type, bool keep = false) {
        std::vector<Message> out;
        for (const auto& frame : sent[session]) {
            protocol::GameEventPackage package;
            if (frame.Cmd == protocol::GameEvent && package.ParseFromString(frame.Payload) &&
                package.eventtype() == type) {
                out.emplace_back().ParseFromString(package.data());
            }
        }
        if (!keep) {
            sent[session].clear();
        }
        return out;
    }
    // (OpRole, data) of every relayed operation of `type` sent to `session`.
    template <typename Message>
    std::vector<std::pair<std::int32_t, Message>> Ops(std::uint64_t session, protocol::EOpType type) {
        // Leaves the queue as it is, so a second look finds the same operations until Take or
        // Events clears it.
        std::vector<std::pair<std::int32_t, Message>> out;
        for (const auto& frame : sent[session]) {
            protocol::OpPack pack;
            if (frame.Cmd == protocol::ReqOperate && pack.ParseFromString(frame.Payload) && pack.optype() == type) {
                Message data;
                data.ParseFromString(pack.data());
                out.emplace_back(pack.oprole(), data);
            }
        }
        return out;
    }
    int Count(std::uint64_t session, protocol::EClientMsg cmd) {
        return static_cast<int>(std::count_if(sent[session].begin(), sent[session].end(),
                                              [&](const Sent& s) { return s.Cmd == cmd; }));
    }
    // Ids the client of `session` was told of (List) and told to remove, since the last Take.
    std::pair<std::set<int>, std::set<int>> Area(std::uint64_t session) {
        // Merges all waiting area updates and, through Events, empties the queue. A test that
        // needs both sets has to take them from one call, since a second call would find nothing.
        std::set<int> added, removed;
        for (const auto& list : Events<protocol::EntityDataList>(session, protocol::EvtUpdateAOIEntitys)) {
            for (const auto& entity : list.list()) {
                added.insert(entity.id());
            }
            removed.insert(list.removedlist().begin(), list.removedlist().end());
        }
        return {added, removed};
    }
    // Reads the bag from the live record, where a gathering or a meal shows at once without a
    // save.
    int BagCount(std::uint64_t session, int prop) {
        pbcfg::Bag bag;
        bag.ParseFromString(records[session].BagData);
        const auto found = bag.list().find(prop);
        return found == bag.list().end() ? 0 : found->second.count();
    }

    ServerTables tables;
    WorldTables world;
    std::unique_ptr<RoomWorld> room;
    std::map<std::uint64_t, std::vector<Sent>> sent;
    std::map<std::uint64_t, PlayerRecord> records;
    // In the order of the saves, so the last element is the newest.
    std::vector<PlayerRecord> saved;
    // Every call into the room is given this time, and only Step moves it, so whole sequences of
    // operations can happen at one instant.
    double now = 100;
};

// The fixed seed gives the same points on each run. From the second round on, placing an id that
// is still filed moves it, while the ids taken out before are filed anew.
TEST(AoiGridTest, FindsExactlyTheEntitiesWithinTheRadiusWhereverTheyMove) {
    AoiGrid grid(256, 40);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coord(-10, 266);  // some outside the island
    std::map<int, std::pair<float, float>> where;
    for (int round = 0; round < 3; ++round) {
        for (int id = 1; id <= 300; ++id) {
            where[id] = {coord(random), coord(random)};
            grid.Place(id, where[id].first, where[id].second);
        }
        // Takes out 43 ids, 1, 8, 15 and so on up to 295, which leaves 257 to be found.
        for (int id = 1; id <= 300; id += 7) {
            grid.Remove(id);
            where.erase(id);
        }
        // The radii run from a single point over the 40 the grid was made with, and just past it,
        // to one wider than the island.
        for (const float radius : {0.0f, 5.0f, 40.0f, 44.0f, 300.0f}) {
            const float x = coord(random), y = coord(random);
            std::set<int> expected, found;
            for (const auto& [id, point] : where) {
                if (std::hypot(point.first - x, point.second - y) <= radius) {
                    expected.insert(id);
                }
            }
            // The insert must succeed each time, so an entity reported twice fails here even
            // though the sets would still be equal.
            grid.ForEachWithin(x, y, radius, [&](std::int32_t id) { EXPECT_TRUE(found.insert(id).second); });
            EXPECT_EQ(found, expected) << "radius " << radius;
        }
        // Slots: one of its own for every filed id, dense (a freed slot is given out again
        // before a new one), and none for an id taken out.
        std::set<std::uint32_t> slots;
        for (const auto& [id, point] : where) {
            const std::uint32_t slot = grid.SlotOf(id);
            EXPECT_TRUE(slots.insert(slot).second) << id;
            EXPECT_EQ(grid.IdAt(slot), id);
            // No more than 300 ids are filed at once. If freed slots were not given out again, the
            // 43 ids filed anew in the second round would push the numbers past 300.
            EXPECT_LT(slot, 300u) << id;
        }
        // From the middle, 400 reaches every point: the farthest corner a point can have is about
        // 195 away.
        grid.ForEachSlotWithin(128, 128, 400, [&](std::int32_t id, std::uint32_t slot) { EXPECT_EQ(grid.SlotOf(id), slot); });
        EXPECT_EQ(grid.SlotOf(1), AoiGrid::NoSlot);
    }
}

TEST_F(RoomWorldTest, ANewcomerFiledWhereALeaverWasIsToldOfAndRelayedAsNew) {
    // Player 3 takes the area grid slot that player 2 left: player 1's client was told to
    // forget 2, so 3 must reach it as someone new, and 2's moves must not stand in for 3's.
    Enter(1);
    Enter(2);
    Step(0.2);
    ASSERT_TRUE(room->Knows(*room->FindPlayer(1), Entity(2)));
    // Read before the leave, because afterwards there is no player 2 to ask.
    const std::uint32_t slot = room->FindPlayer(2)->Slot;
    Take(1);
    room->Leave(2, now);
    // There is no tick between the leave and this check, so the removal has to be sent by Leave
    // itself.
    EXPECT_EQ(Area(1).second, std::set<int>{Entity(2)});
    EXPECT_FALSE(room->Knows(*room->FindPlayer(1), Entity(2)));
    Enter(3);
    // The test means something only if the slot really is used again, so it stops here if it is
    // not.
    ASSERT_EQ(room->FindPlayer(3)->Slot, slot);
    EXPECT_FALSE(room->Knows(*room->FindPlayer(1), Entity(3))) << "known before anyone was told";
    Step(0.2);
    EXPECT_EQ(Area(1).first, std::set<int>{Entity(3)});
    EXPECT_TRUE(room->Knows(*room->FindPlayer(1), Entity(3)));
    Take(1);
    const RoomPlayer& newcomer = *room->FindPlayer(3);
    Move(3, newcomer.X + 0.2f, newcomer.Y);
    Step(0.05);
    const auto moves = Ops<protocol::OpMove>(1, protocol::Move);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, Entity(3));
}

TEST_F(RoomWorldTest, ATicksRelaysReachEachWatcherInOneBatchInTheMoversOrder) {
    std::map<std::uint64_t, int> batches;
    // Takes the batches in place of the single sends. Each batch is counted once and then unpacked
    // into the same queues, so the other helpers work unchanged.
    room->SetSendMany([&](std::uint64_t session, protocol::EClientMsg cmd,
                          std::span<const std::span<const std::uint8_t>> payloads) {
        ++batches[session];
        for (const auto payload : payloads) {
            sent[session].push_back({cmd, std::string(payload.begin(), payload.end())});
        }
    });
    for (std::uint64_t session = 1; session <= 4; ++session) {
        Enter(session);
    }
    WalkTo(4, 100, 190);  // out of everyone's area
    Step(0.2);
    for (std::uint64_t session = 1; session <= 4; ++session) {
        Take(session);
    }
    // Entering and walking made batches too, so counting starts here.
    batches.clear();
    for (std::uint64_t session = 1; session <= 4; ++session) {
        const RoomPlayer& mover = *room->FindPlayer(session);
        Move(session, mover.X + 0.2f, mover.Y);
    }
    Step(0.05);
    for (std::uint64_t session = 1; session <= 3; ++session) {
        std::vector<std::int32_t> movers;
        for (const auto& [role, move] : Ops<protocol::OpMove>(session, protocol::Move)) {
            movers.push_back(role);
        }
        std::vector<std::int32_t> others;
        for (std::uint64_t other = 1; other <= 3; ++other) {
            if (other != session) others.push_back(Entity(other));
        }
        // The sessions report in rising order, so watcher 2 must get entity 11 and then 13,
        // without its own move.
        EXPECT_EQ(movers, others) << "watcher " << session;
        EXPECT_EQ(batches[session], 1) << "watcher " << session;
    }
    EXPECT_TRUE(Ops<protocol::OpMove>(4, protocol::Move).empty());
    // count() is used because batches[4] would create the entry; this shows that not even an empty
    // batch was sent.
    EXPECT_EQ(batches.count(4), 0u);
}

TEST_F(RoomWorldTest, PlayersSeeEachOtherEnterMoveAndLeaveAndAFarPlayerSeesNeither) {
    Enter(1);
    Step(0.2);
    Enter(3);
    Step(0.2);
    WalkTo(3, 100, 190);  // 86 units away from the start: beyond the area
    Enter(2);
    Take(1);
    Take(2);
    Take(3);
    Step(0.2);
    EXPECT_EQ(Area(1).first, std::set<int>{Entity(2)});
    const auto [seenBy2, removedFor2] = Area(2);
    EXPECT_EQ(seenBy2, std::set<int>{Entity(1)});
    EXPECT_TRUE(Area(3).first.empty());

    // The first report goes out on the next tick; after it, at most one relay per 0.1 s,
    // carrying the newest report (older ones are dropped), stamped with the mover's id.
    const RoomPlayer& mover = *room->FindPlayer(1);
    const float x0 = mover.X, y0 = mover.Y;
    Take(2);
    Step(0.1);
    Move(1, x0 + 0.1f, y0);
    EXPECT_TRUE(Ops<protocol::OpMove>(2, protocol::Move).empty());  // relayed on the tick, not at once
    Step(0.05);
    auto moves = Ops<protocol::OpMove>(2, protocol::Move);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, Entity(1));
    EXPECT_FLOAT_EQ(moves[0].second.x(), x0 + 0.1f);
    Take(2);
    Move(1, x0 + 0.2f, y0);
    Step(0.05);  // the last relay was 0.05 s ago
    EXPECT_TRUE(Ops<protocol::OpMove>(2, protocol::Move).empty());
    Move(1, x0 + 0.3f, y0);
    Step(0.05);
    moves = Ops<protocol::OpMove>(2, protocol::Move);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_FLOAT_EQ(moves[0].second.x(), x0 + 0.3f);
    EXPECT_TRUE(Ops<protocol::OpMove>(3, protocol::Move).empty());
    EXPECT_TRUE(Ops<protocol::OpMove>(1, protocol::Move).empty());  // not back to the mover

    // Too fast: a player who has not used its travel allowance may cover speed 5 x (MoveWindow +
    // MoveJitter) at once; a 20-unit jump is clamped to that, and the clamped point is what the
    // other player is shown. The velocity is held to the speed.
    Take(2);
    Step(0.05);  // 0.1 s after the last report, x0 + 0.3
    const float xBefore = mover.X;
    Move(1, xBefore + 20, y0, 50, 0);
    Step(0.1);
    moves = Ops<protocol::OpMove>(2, protocol::Move);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NEAR(moves[0].second.x(), xBefore + 5 * (RoomMovement::MoveWindow + RoomMovement::MoveJitter),
                1e-3);
    EXPECT_FLOAT_EQ(moves[0].second.x(), mover.X);
    EXPECT_NEAR(moves[0].second.velocityx(), 5, 1e-4);

    // A stop goes out at once and replaces a movement not yet relayed.
    Take(2);
    Move(1, mover.X + 0.1f, y0);
    protocol::OpStopMove stop;
    stop.set_x(mover.X + 0.2f);
    stop.set_y(y0);
    Op(1, protocol::StopMove, stop);
    EXPECT_EQ(Ops<protocol::OpStopMove>(2, protocol::StopMove).size(), 1u);
    Step(0.2);
    EXPECT_TRUE(Ops<protocol::OpMove>(2, protocol::Move).empty());

    Take(2);
    Take(3);
    room->Leave(1, now);
    EXPECT_EQ(Area(2).second, std::set<int>{Entity(1)});
    EXPECT_EQ(Count(3, protocol::PlayerExitGame), 1);  // everyone in the room hears of the exit
    EXPECT_TRUE(Area(3).second.empty());
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back().Id, 1);
}

// An entity is shown within 40 but forgotten only a little farther out, so someone walking along
// the border does not flicker. The walk visits 43 twice: coming from 39 the players still know
// each other, but coming back from 45 they do not until 39.5.
TEST_F(RoomWorldTest, AnEntityLeavesTheAreaOnlyBeyondTheBorderMargin) {
    Enter(1);
    Enter(2);
    Step(0.2);
    WalkTo(1, 100, 104);
    WalkTo(2, 100, 104);
    const struct {
        float Y;  // player 2's distance from player 1 along y
        bool Known;
    } walk[] = {{39, true}, {43, true}, {45, false}, {43, false}, {39.5f, true}, {10, true}};
    for (const auto& c : walk) {
        WalkTo(2, 100, 104 + c.Y);
        Step(0.2);
        EXPECT_EQ(room->Knows(*room->FindPlayer(1), Entity(2)), c.Known) << c.Y;
        EXPECT_EQ(room->Knows(*room->FindPlayer(2), Entity(1)), c.Known) << c.Y;
    }
}

TEST_F(RoomWorldTest, GatheringChecksToolDistanceNeedsAndFillsBagOrContainers) {
    PlayerRecord& record = Enter(1, {{Axe, 1}, {Bottle, 3}, {Berry, 2}});
    Step(0.2);
    WalkTo(1, 100, 103);  // 3 from the tree (reach 2.5 + 0.5 + 1), 7.6 from the pond's centre

    const auto refused = Operate(1, Tree, 0);  // no axe in hand
    EXPECT_EQ(refused.resulttype(), protocol::ORTNone);
    // Taken right before the gathering, because the needs also fell during the walk. With no tick
    // in between, the costs of 5 and 3 show exactly.
    const float hunger = record.Hunger, thirst = record.Thirst;
    const auto wood = Operate(1, Tree, Axe);
    EXPECT_EQ(wood.resulttype(), protocol::ORTCollect);
    EXPECT_EQ(wood.prop(), Wood);
    EXPECT_GE(wood.count(), 1);
    EXPECT_LE(wood.count(), 3);
    EXPECT_EQ(BagCount(1, Wood), wood.count());
    EXPECT_FLOAT_EQ(record.Hunger, hunger - 5);
    EXPECT_FLOAT_EQ(record.Thirst, thirst - 3);

    EXPECT_EQ(Operate(1, Pond, Bottle).resulttype(), protocol::ORTNone);  // too far from the pond
    // Stands 5 from the pond's centre, inside its reach of 5 + 0.5 + 1 = 6.5.
    WalkTo(1, 105, 100);
    const auto water = Operate(1, Pond, Bottle);
    EXPECT_EQ(water.resulttype(), protocol::ORTCollectWater);
    EXPECT_EQ(water.prop(), Bottle);
    EXPECT_GE(water.count(), 1);
    // The rule may roll up to 5, so a roll of 5 with three bottles fills only three.
    EXPECT_LE(water.count(), 3);  // never more than the empty containers in the bag
    EXPECT_EQ(BagCount(1, Bottle), 3 - water.count());
    EXPECT_EQ(BagCount(1, FullBottle), water.count());

    // Eating from the hand: one taken, capped at the level's maximum.
    record.Hunger = 95;
    record.Thirst = 50;
    const auto eaten = Operate(1, 0, Berry);
    EXPECT_EQ(eaten.resulttype(), protocol::ORTEat);
    EXPECT_EQ(eaten.prop(), Berry);
    EXPECT_EQ(eaten.count(), 1);
    EXPECT_EQ(BagCount(1, Berry), 1);
    EXPECT_FLOAT_EQ(record.Hunger, 100);
    EXPECT_FLOAT_EQ(record.Thirst, 55);

    // Too hungry: hunger below the tree's need is refused and charges nothing.
    WalkTo(1, 100, 103);
    record.Hunger = 4.9f;
    EXPECT_EQ(Operate(1, Tree, Axe).resulttype(), protocol::ORTNone);
    EXPECT_FLOAT_EQ(record.Hunger, 4.9f);
    record.Hunger = 5;  // exactly the need goes ahead
    // The tree holds 2 and this is the second success, so the refused tries took nothing from it.
    EXPECT_EQ(Operate(1, Tree, Axe).resulttype(), protocol::ORTCollect);
}

TEST_F(RoomWorldTest, ATreeEmptiesAfterItsMaxCountAndGrowsBackAfterReviveTime) {
    Enter(1, {{Axe, 1}});
    Enter(2);
    Step(0.2);
    WalkTo(1, 100, 103);
    WalkTo(2, 100, 190);  // far away, still told: the event goes to the whole room
    Take(2);
    EXPECT_EQ(Operate(1, Tree, Axe).resulttype(), protocol::ORTCollect);
    // One of two is gone, and the tree may not yet be called empty.
    EXPECT_TRUE(Events<protocol::NatureResEmpty>(2, protocol::EvtNatureResEmpty, true).empty());
    EXPECT_EQ(Operate(1, Tree, Axe).resulttype(), protocol::ORTCollect);
    const auto empty = Events<protocol::NatureResEmpty>(2, protocol::EvtNatureResEmpty);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].list(0), Tree);
    EXPECT_EQ(Operate(1, Tree, Axe).resulttype(), protocol::ORTNone);

    // A newcomer's game data lists the emptied tree.
    Enter(3);
    bool listed = false;
    for (const auto& frame : Take(3)) {
        protocol::GameDataResp data;
        if (frame.Cmd == protocol::ReqGameData && data.ParseFromString(frame.Payload)) {
            // The list must hold the tree and nothing else; the pond and the bush were not
            // touched.
            listed = data.emptyres_size() == 1 && data.emptyres(0) == Tree;
        }
    }
    EXPECT_TRUE(listed);

    // At 55 s the tree must still be bare. Ten more make 65, which covers the 60 and the longest
    // wait for the next check.
    Step(55);
    EXPECT_TRUE(Events<protocol::NatureStaticResMade>(2, protocol::EvtNatureStaticResMade).empty());
    Step(10);  // ReviveTime 60 is reached, seen at the next check (every 5 s)
    const auto made = Events<protocol::NatureStaticResMade>(2, protocol::EvtNatureStaticResMade);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].list(0), Tree);
    EXPECT_EQ(Operate(1, Tree, Axe).resulttype(), protocol::ORTCollect);
}

// A resource added while the room runs follows the fruit rule here, so an empty hand will do.
// Unlike a tree of the map it is dropped once used up, and later newcomers do not hear of it.
TEST_F(RoomWorldTest, ADynamicResourceIsAnnouncedListedAndGoneOnceUsedUp) {
    Enter(1);
    Step(0.2);
    Take(1);
    room->AddDynamicResource(50, pbcomm::Fruit, "fruit_drop", 100, 104, 1.5f, 2, 7);
    const auto added = Events<protocol::NatureResDynamic>(1, protocol::EvtNatureResAdd);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].id(), 50);
    EXPECT_EQ(added[0].fromentityid(), 7);

    // Looks for the game data reply among the waiting frames and empties the queue, so it can be
    // asked once per entry. Without a reply the answer is false.
    const auto listed = [&](std::uint64_t who) {
        for (const auto& frame : Take(who)) {
            protocol::GameDataResp data;
            if (frame.Cmd == protocol::ReqGameData && data.ParseFromString(frame.Payload)) {
                return data.dynamicres_size() == 1 && data.dynamicres(0).id() == 50 &&
                       data.dynamicres(0).resname() == "fruit_drop";
            }
        }
        return false;
    };
    Enter(2);
    EXPECT_TRUE(listed(2));

    EXPECT_EQ(Operate(1, 50, 0).resulttype(), protocol::ORTCollect);
    EXPECT_EQ(Operate(1, 50, 0).resulttype(), protocol::ORTCollect);
    // Player 2's queue was emptied by the look at its game data, so a single event here means that
    // the first of the two gatherings announced nothing.
    const auto empty = Events<protocol::NatureResEmpty>(2, protocol::EvtNatureResEmpty);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].list(0), 50);
    EXPECT_EQ(Operate(1, 50, 0).resulttype(), protocol::ORTNone);
    Enter(3);
    EXPECT_FALSE(listed(3));
}

TEST_F(RoomWorldTest, NeedsFallPerLevelThenHealthThenTheRoleDies) {
    PlayerRecord& record = Enter(1);
    Enter(2);
    Step(0.2);
    Take(1);
    Step(1.0);
    // 1.2 s have passed but only one whole second was charged, which is why the values are exact
    // and OnlineTime is 1.
    EXPECT_FLOAT_EQ(record.Hunger, 99.8f);  // level 1: 0.2 and 0.3 a second
    EXPECT_FLOAT_EQ(record.Thirst, 99.7f);
    EXPECT_FLOAT_EQ(record.OnlineTime, 1);
    EXPECT_GE(Count(1, protocol::UpdateRoleData), 1);

    record.OnlineTime = 60;  // level 2 from one minute on: 0.1 a second
    Step(1.0);
    EXPECT_FLOAT_EQ(record.Hunger, 99.7f);
    EXPECT_FLOAT_EQ(record.Thirst, 99.6f);

    record.Hunger = 0;
    // Thirst has less left than the 0.1 it loses in a second, so it must stop at 0 and not go
    // below.
    record.Thirst = 0.05f;
    Step(1.0);
    EXPECT_FLOAT_EQ(record.Hunger, 0);
    EXPECT_FLOAT_EQ(record.Thirst, 0);
    // Only hunger was empty when the second began, so health loses 0.1. In the next second both
    // are empty and it loses 0.2.
    EXPECT_FLOAT_EQ(record.CurBlood, 99.9f);  // only the empty need wears on health
    Step(1.0);
    EXPECT_FLOAT_EQ(record.CurBlood, 99.7f);

    // Less than the 0.2 that one second takes, so health is held at 0 and the role dies.
    record.CurBlood = 0.15f;
    Take(1);
    Take(2);
    Step(1.0);
    EXPECT_FLOAT_EQ(record.CurBlood, 0);
    EXPECT_EQ(record.SpaceID, 0);  // the binding is cleared: only a restart brings it back
    for (const std::uint64_t who : {1u, 2u}) {
        const auto dead = Events<protocol::EntityDead>(who, protocol::Evt_EntityDead);
        ASSERT_EQ(dead.size(), 1u) << who;
        EXPECT_EQ(dead[0].entityid(), Entity(1));
    }
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back().CurBlood, 0);
    Step(3.0);
    // Set to 60 above and followed by four charged seconds, the last of them the one in which the
    // role died.
    EXPECT_FLOAT_EQ(record.OnlineTime, 64);  // a dead role's time stops
    EXPECT_TRUE(Events<protocol::EntityDead>(2, protocol::Evt_EntityDead).empty());
    // The dead player is still in the room and can be found, but its moves are no longer passed
    // on.
    Move(1, room->FindPlayer(1)->X + 0.1f, 104);
    Step(0.2);
    EXPECT_TRUE(Ops<protocol::OpMove>(2, protocol::Move).empty());
}

TEST_F(RoomWorldTest, BadPacksAreRefusedAndChangeNothing) {
    PlayerRecord& record = Enter(1, {{Axe, 1}});
    Enter(2);
    Step(0.2);
    WalkTo(1, 100, 103);
    Take(1);
    Take(2);
    const PlayerRecord before = record;
    const RoomPlayer& player = *room->FindPlayer(1);
    const float x = player.X, y = player.Y;

    protocol::OpOperate operate;
    operate.set_resid(Tree);
    operate.set_curhandprop(Axe);
    protocol::OpOperate unknownRes = operate;
    unknownRes.set_resid(99);
    protocol::OpOperate negativeRes = operate;
    negativeRes.set_resid(-1);
    protocol::OpOperate notInBag = operate;
    notInBag.set_curhandprop(Berry);
    protocol::OpShowHandProp show;
    show.set_prop(Berry);
    protocol::OpMove nan;
    nan.set_x(std::nanf(""));
    nan.set_y(y);
    protocol::OpAttack attack;
    attack.set_weapon(FullBottle);

    LogCapture log;
    const struct {
        const char* Name;
        protocol::EOpType Type;
        std::string Data;
        std::int32_t Role;
    } cases[] = {
        {"names another role", protocol::Operate, operate.SerializeAsString(), Entity(2)},
        {"resource not in the room", protocol::Operate, unknownRes.SerializeAsString(), 0},
        {"negative resource id", protocol::Operate, negativeRes.SerializeAsString(), 0},
        {"prop not in the bag", protocol::Operate, notInBag.SerializeAsString(), 0},
        {"hand prop not in the bag", protocol::ShowHandProp, show.SerializeAsString(), 0},
        {"weapon not in the bag", protocol::AttackAnime, attack.SerializeAsString(), 0},
        {"operate animation at an unknown resource", protocol::OperateAnime, unknownRes.SerializeAsString(), 0},
        {"position not a number", protocol::Move, nan.SerializeAsString(), 0},
        {"move naming another role", protocol::Move, nan.SerializeAsString(), Entity(2)},
        {"data does not parse", protocol::Operate, std::string("\xff\xff\xff", 3), 0},
        {"unserved type", protocol::OpReady, "", 0},
    };
    for (const auto& c : cases) {
        protocol::OpPack pack;
        pack.set_optype(c.Type);
        pack.set_oprole(c.Role);
        pack.set_data(c.Data);
        room->OnOperate(1, pack, now);
        Step(0.1);
        for (const auto& frame : Take(1)) {
            protocol::OpPack reply;
            if (frame.Cmd == protocol::ReqOperate && reply.ParseFromString(frame.Payload)) {
                protocol::OpOperateRes result;
                result.ParseFromString(reply.data());
                EXPECT_EQ(result.resulttype(), protocol::ORTNone) << c.Name;
            }
        }
        EXPECT_EQ(Count(2, protocol::ReqOperate), 0) << c.Name << ": nothing relayed";
        Take(2);
        EXPECT_EQ(record.BagData, before.BagData) << c.Name;
        EXPECT_FLOAT_EQ(player.X, x) << c.Name;
        EXPECT_FLOAT_EQ(player.Y, y) << c.Name;
        EXPECT_EQ(room->FindResource(Tree)->Gathered, 0) << c.Name;
    }
    // At most eight log lines a minute for one player, then again after the minute.
    EXPECT_EQ(log.CountContaining("room 7: p1:"), static_cast<std::size_t>(RoomState::LogLinesPerMinute));
    Step(60);
    Op(1, protocol::Operate, unknownRes);
    EXPECT_EQ(log.CountContaining("room 7: p1:"), static_cast<std::size_t>(RoomState::LogLinesPerMinute) + 1);
}

// All 120 enter at the same point, so the last one has 119 others to be told of at once.
TEST_F(RoomWorldTest, ACrowdTooBigForOneFrameArrivesInSeveralUpdates) {
    for (std::uint64_t session = 1; session <= 120; ++session) {
        Enter(session);
    }
    Step(0.2);
    std::set<int> seen;
    int updates = 0;
    for (const auto& frame : Take(120)) {
        protocol::GameEventPackage package;
        protocol::EntityDataList list;
        if (frame.Cmd == protocol::GameEvent && package.ParseFromString(frame.Payload) &&
            package.eventtype() == protocol::EvtUpdateAOIEntitys && list.ParseFromString(package.data())) {
            EXPECT_LE(frame.Payload.size(), 2046u);  // what one frame to the client can hold
            ++updates;
            for (const auto& entity : list.list()) {
                // An id that came in two of the updates would fail here, so the split may not
                // overlap.
                EXPECT_TRUE(seen.insert(entity.id()).second);
                // Turns the entity id back into the session number, the reverse of Entity.
                const RoomPlayer& shown = *room->FindPlayer(static_cast<std::uint64_t>(entity.id() - 10));
                EXPECT_EQ(entity.name(), shown.Record->Name);
                EXPECT_EQ(entity.resname(), "role");
                EXPECT_FLOAT_EQ(entity.posx(), shown.X);
                EXPECT_FLOAT_EQ(entity.posy(), shown.Y);
                EXPECT_FLOAT_EQ(entity.speed(), shown.Speed);
            }
        }
    }
    EXPECT_GT(updates, 1);
    EXPECT_EQ(seen.size(), 119u);

    // Walking off, the last one is told to forget all of them.
    Take(120);
    WalkTo(120, 100, 190);
    EXPECT_EQ(Area(120).second.size(), 119u);
}

// The watchers of a player are kept between area passes: whoever comes, goes, walks off or
// comes back, a relayed move reaches exactly the players who were shown the mover and whom the
// mover was shown at that moment.
TEST_F(RoomWorldTest, MovesReachExactlyThePlayersWhoSeeTheMoverAsACrowdShifts) {
    constexpr int Players = 12;
    for (std::uint64_t session = 1; session <= Players; ++session) {
        Enter(session);
    }
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(1, Players);
    std::uniform_real_distribution<float> step(-4.0f, 4.0f);
    Step(0.2);
    int seen = 0, unseen = 0;
    for (int round = 0; round < 60; ++round) {
        // Someone wanders (in and out of the others' areas: 40 units), sometimes someone leaves
        // and comes back; then one mover reports and the tick relays it.
        const auto wanderer = static_cast<std::uint64_t>(pick(random));
        // Up to 48 units either way from the start, so two wanderers can end up well out of each
        // other's sight.
        WalkTo(wanderer, 100.0f + step(random) * 12, 104.0f + step(random) * 12);
        // Happens in rounds 5, 22, 39 and 56. The ticks between leaving and entering let the
        // others' areas settle without the leaver.
        if (round % 17 == 5) {
            const auto leaver = static_cast<std::uint64_t>(pick(random));
            room->Leave(leaver, now);
            Step(0.2);
            Enter(leaver);
        }
        Step(0.2);
        const auto mover = static_cast<std::uint64_t>(pick(random));
        // Looked up only after a possible leave and return, since a reference taken before would
        // belong to the player who left.
        const RoomPlayer& m = *room->FindPlayer(mover);
        for (std::uint64_t session = 1; session <= Players; ++session) {
            Take(session);
        }
        Move(mover, m.X + 0.1f, m.Y);
        Step(0.05);
        for (std::uint64_t session = 1; session <= Players; ++session) {
            if (session == mover) continue;
            const RoomPlayer& other = *room->FindPlayer(session);
            // Sight has to hold both ways, so the expected answer asks each of the two whether it
            // knows the other.
            const bool sees = other.Active && room->Knows(other, m.Entity) && room->Knows(m, other.Entity);
            const bool got = !Ops<protocol::OpMove>(session, protocol::Move).empty();
            EXPECT_EQ(got, sees) << "round " << round << ", mover " << mover << ", watcher " << session;
            ++(sees ? seen : unseen);
        }
    }
    // Both tallies must be above zero, or one side of the comparison would never have been tried.
    EXPECT_GT(seen, 0);
    EXPECT_GT(unseen, 0) << "nobody ever walked out of an area";
}

TEST_F(RoomWorldTest, AReentryKeepsThePointAndADeathForgetsIt) {
    Enter(1);
    Step(0.2);
    WalkTo(1, 120, 110);
    // Enter builds the player anew after this, so the point has to be remembered by the room
    // itself.
    room->Leave(1, now);
    Enter(1);
    EXPECT_FLOAT_EQ(room->FindPlayer(1)->X, 120);
    EXPECT_FLOAT_EQ(room->FindPlayer(1)->Y, 110);
    // With both needs empty a second costs 0.2 + 0.3 at level 1, far more than the health left, so
    // the role dies within the step.
    records[1].CurBlood = 0.1f;
    records[1].Hunger = 0;
    records[1].Thirst = 0;
    Step(1.0);
    room->Leave(1, now);
    Enter(1);
    EXPECT_FLOAT_EQ(room->FindPlayer(1)->X, 100);  // the start area (range 0 in these tables)
    EXPECT_FLOAT_EQ(room->FindPlayer(1)->Y, 104);
}

TEST_F(RoomWorldTest, RecordsAreSavedEveryThirtySeconds) {
    Enter(1);
    Enter(2);
    // Drops whatever was saved while the players came in.
    saved.clear();
    Step(29.9);
    EXPECT_TRUE(saved.empty());
    // Carries the time across the 30 s mark. One save per player follows, with 30 whole seconds
    // charged.
    Step(0.2);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_FLOAT_EQ(saved[0].OnlineTime, 30);
}

}  // namespace
}  // namespace sw
