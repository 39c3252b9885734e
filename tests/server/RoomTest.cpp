// The room world through the real server: test clients on loopback enter a room of the built
// tables, walk, see each other, gather, eat, die and restart. The rooms' clock is driven by the
// test and each step's tick is run by hand, so what is due when is exact (the room's own timer
// also ticks, at the clock's value as it stands: a due move may go out before the next step).
// The room rolls its dice from a random seed, so what creatures do is not asserted beyond what
// holds for every roll.
#include "platform/core/Log.h"
#include "server/ServerTables.h"
#include "server/room/WorldTables.h"
#include "server/room/RoomMovement.h"
#include "tests/server/ServerFixture.h"
#include "tests/server/StoredBag.h"

#include "PbCfg.pb.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace sw::test {
namespace {

// Each test joins players over their own connections, sends operations, moves the rooms' time on
// by hand and then looks at what arrived. A player's frames gather in its Inbox through Drain, and
// Ops, Events and AreaIds read that inbox without emptying it, so a test clears it before it looks
// for something new. Relayed moves go out on a tick, so the order is act, Advance, then Drain the
// watcher. What must outlast the room, such as the bag and the health, is checked in the player
// store.
constexpr int RoomId = 5;
constexpr int Axe = 1, Berry = 7, Bottle = 8, FullBottle = 801, Wood = 9;

// X and Y are the test's own idea of where the player stands: GameData sets them and WalkTo moves
// them on, while Move leaves them alone, so a test can send several reports relative to one point.
struct Member {
    std::unique_ptr<TestPeer> Peer;
    std::string Cookie;
    std::int32_t Entity = 0;
    float X = 0;
    float Y = 0;
    std::vector<Frame> Inbox;
};

class RoomTest : public ServerFixture {
protected:
    // The settings must be complete before StartServer runs. The clock function holds its own
    // share of the clock, so it stays valid for as long as the server keeps the function.
    void SetUp() override {
        const char* assets = std::getenv("SHOREWILD_ASSETS");
        settings.AssetsDir = assets ? assets : SHOREWILD_DEFAULT_ASSETS;
        settings.RoomClock = [time = clock] { return time->load(); };
        StartServer();
    }

    // Moves the rooms' clock on in ticks of `step` seconds, running each tick.
    void Advance(double seconds, double step = 0.05) {
        // The small tolerance keeps rounding in the summed steps from adding a tick: 0.2 s at 0.05
        // is four ticks even if the sum ends a hair short. A span that is not a multiple of the
        // step is rounded up to a whole tick.
        for (double done = 0; done < seconds - 1e-9; done += step) {
            clock->store(clock->load() + step);
            Server().TickRooms();
        }
    }

    // Registers, optionally changes the stored record, logs in and enters the room.
    Member Join(const std::string& name, const std::function<void(PlayerRecord&)>& arrange = {}) {
        Member member;
        member.Peer = Player(name, &member.Cookie);
        // The record is changed and saved first, and only then does a fresh connection log in with
        // the same cookie, so that the player enters the room with the arranged bag or needs. The
        // assignment drops the connection made at registration.
        if (arrange) {
            auto store = OpenStore();
            auto record = store->FindByCookie(member.Cookie);
            EXPECT_TRUE(record);
            arrange(*record);
            EXPECT_TRUE(store->SavePlayer(*record));
            member.Peer = Connect();
            EXPECT_TRUE(Login(*member.Peer, member.Cookie).state());
        }
        const auto entered = Enter(*member.Peer, RoomId, roommsg::Normal);
        EXPECT_EQ(entered.errorcode(), roommsg::NonErr) << name;
        // The id must be known before GameData runs, since GameData compares it with the id in the
        // role data.
        member.Entity = entered.idinroom();
        GameData(member);
        return member;
    }
    // Asks for the state of the room and takes the starting point from the reply. It returns
    // nothing because ASSERT_TRUE can only leave a void function; when no reply comes, X and Y
    // stay as they were.
    void GameData(Member& member) {
        member.Peer->SendEmpty(protocol::ReqGameData);
        const auto reply = member.Peer->ReceiveCmd(protocol::ReqGameData);
        ASSERT_TRUE(reply);
        const auto data = reply->As<protocol::GameDataResp>();
        EXPECT_EQ(data.roledata().id(), member.Entity);
        EXPECT_EQ(data.roledata().resname(), "role");
        member.X = data.roledata().posx();
        member.Y = data.roledata().posy();
    }
    static void Bag(PlayerRecord& record, const std::map<int, int>& items) { record.BagData = StoredBag(items); }

    // Everything the server sent to `member` so far lands in its inbox.
    void Drain(Member& member) {
        for (auto& frame : member.Peer->Barrier()) {
            member.Inbox.push_back(std::move(frame));
        }
    }
    template <typename Message>
    static std::vector<std::pair<std::int32_t, Message>> Ops(const Member& member, protocol::EOpType type) {
        std::vector<std::pair<std::int32_t, Message>> out;
        for (const auto& frame : member.Inbox) {
            protocol::OpPack pack;
            if (frame.Cmd == protocol::ReqOperate && pack.ParseFromString(frame.Payload) && pack.optype() == type) {
                out.emplace_back(pack.oprole(), Message{});
                out.back().second.ParseFromString(pack.data());
            }
        }
        return out;
    }
    template <typename Message>
    static std::vector<Message> Events(const Member& member, protocol::EGameEvent type) {
        std::vector<Message> out;
        for (const auto& frame : member.Inbox) {
            protocol::GameEventPackage package;
            if (frame.Cmd == protocol::GameEvent && package.ParseFromString(frame.Payload) &&
                package.eventtype() == type) {
                out.emplace_back().ParseFromString(package.data());
            }
        }
        return out;
    }
    // Every entity id an area update added for `member`, creatures included.
    static std::set<int> AddedIds(const Member& member) {
        std::set<int> ids;
        for (const auto& list : Events<protocol::EntityDataList>(member, protocol::EvtUpdateAOIEntitys)) {
            for (const auto& entity : list.list()) {
                ids.insert(entity.id());
            }
        }
        return ids;
    }
    // Every entity id named by an area update to `member` (added or removed).
    static std::set<int> AreaIds(const Member& member, bool removed) {
        std::set<int> ids;
        for (const auto& list : Events<protocol::EntityDataList>(member, protocol::EvtUpdateAOIEntitys)) {
            if (removed) {
                ids.insert(list.removedlist().begin(), list.removedlist().end());
            } else {
                for (const auto& entity : list.list()) {
                    // Players only: the island's creatures come and go in the areas as well.
                    if (entity.resname() == "role" || entity.resname() == "zombie") {
                        ids.insert(entity.id());
                    }
                }
            }
        }
        return ids;
    }

    // The role id is left unset, which the room takes as the sender's own role. A test that needs
    // to name another role builds the pack itself.
    void SendOp(Member& member, protocol::EOpType type, const google::protobuf::MessageLite& data) {
        protocol::OpPack pack;
        pack.set_optype(type);
        pack.set_data(data.SerializeAsString());
        member.Peer->Send(protocol::ReqOperate, pack);
    }
    void Move(Member& member, float x, float y) {
        protocol::OpMove move;
        move.set_x(x);
        move.set_y(y);
        move.set_velocityx(5);
        SendOp(member, protocol::Move, move);
        // Callers tick right after this and expect the move in that tick, so they rely on the
        // drain to have had the server handle it first.
        Drain(member);
    }
    // Walks at the role's speed (5) in reports every 0.1 s, then stops at (x, y).
    void WalkTo(Member& member, float x, float y) {
        while (std::hypot(x - member.X, y - member.Y) > 0.01f) {
            const float dx = x - member.X, dy = y - member.Y, d = std::hypot(dx, dy);
            // A step of 0.45 in 0.1 s stays under the 0.5 that speed 5 covers, so no report is
            // clamped and the position kept here agrees with the server's. Time is moved on before
            // each report because the distance allowed depends on the time since the last one.
            const float step = std::min(d, 0.45f);
            member.X += dx / d * step;
            member.Y += dy / d * step;
            Advance(0.1);
            Move(member, member.X, member.Y);
        }
        protocol::OpStopMove stop;
        stop.set_x(x);
        stop.set_y(y);
        SendOp(member, protocol::StopMove, stop);
        Drain(member);
    }
    protocol::OpOperateRes Operate(Member& member, int res, int hand) {
        // Cleared so that the one result expected below belongs to this request. Events still
        // waiting in the member's inbox are lost here, so read those before calling.
        member.Inbox.clear();
        protocol::OpOperate operate;
        operate.set_resid(res);
        operate.set_curhandprop(hand);
        SendOp(member, protocol::Operate, operate);
        Drain(member);
        const auto results = Ops<protocol::OpOperateRes>(member, protocol::Operate);
        EXPECT_EQ(results.size(), 1u);
        return results.empty() ? protocol::OpOperateRes{} : results.back().second;
    }
    // Reads the bag from the store, not from the running room, so the player has to leave first
    // for the latest changes to be there. A prop that is not in the bag counts as 0.
    int StoredCount(const Member& member, int prop) {
        const auto record = OpenStore()->FindByCookie(member.Cookie);
        pbcfg::Bag bag;
        EXPECT_TRUE(record && bag.ParseFromString(record->BagData));
        const auto found = bag.list().find(prop);
        return found == bag.list().end() ? 0 : found->second.count();
    }

    // Shared with the function given to the server, and atomic so that the server can read it
    // while the test stores the next time.
    std::shared_ptr<std::atomic<double>> clock = std::make_shared<std::atomic<double>>(0.0);
};

TEST_F(RoomTest, TwoPlayersSeeEachOtherEnterMoveAndLeaveAndAFarPlayerSeesNeither) {
    Member carol = Join("carol");
    WalkTo(carol, 128, 215);  // far beyond the start area's reach of the others
    Member alice = Join("alice");
    Member bob = Join("bob");
    Advance(0.2);
    for (Member* m : {&alice, &bob, &carol}) {
        Drain(*m);
    }
    EXPECT_TRUE(AreaIds(alice, false).contains(bob.Entity));
    EXPECT_TRUE(AreaIds(bob, false).contains(alice.Entity));
    EXPECT_FALSE(AreaIds(alice, false).contains(alice.Entity));  // never told of itself
    EXPECT_TRUE(AreaIds(carol, false).empty());

    // A plausible report is relayed to bob, stamped with alice's id.
    bob.Inbox.clear();
    Advance(0.1);
    Move(alice, alice.X + 0.4f, alice.Y);
    Advance(0.05);
    Drain(bob);
    auto moves = Ops<protocol::OpMove>(bob, protocol::Move);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, alice.Entity);
    EXPECT_FLOAT_EQ(moves[0].second.x(), alice.X + 0.4f);

    // Twenty units in 0.1 s is clamped to the travel allowance (one window's travel at the
    // speed, and the jitter's); bob sees the clamped point.
    bob.Inbox.clear();
    Advance(0.05);
    Move(alice, alice.X + 20, alice.Y);
    Advance(0.05);
    Drain(bob);
    moves = Ops<protocol::OpMove>(bob, protocol::Move);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_LT(moves[0].second.x(),
              alice.X + 0.4f + 5 * (RoomMovement::MoveWindow + RoomMovement::MoveJitter) + 0.01f);
    EXPECT_GT(moves[0].second.x(), alice.X + 0.4f);

    // Carol stands beside the boar's spawn point, so creatures come into her area and leave it
    // as the room's dice move them: what she hears removed is only ever what she was told of.
    std::set<int> carolKnew = AddedIds(carol);
    bob.Inbox.clear();
    carol.Inbox.clear();
    alice.Peer->SendEmpty(protocol::ExitRoom);
    Drain(alice);
    Drain(bob);
    Drain(carol);
    carolKnew.merge(AddedIds(carol));
    bool exitHeard = false;
    for (const auto& frame : bob.Inbox) {
        exitHeard |= frame.Cmd == protocol::PlayerExitGame && frame.As<protocol::PlayerExit>().id() == alice.Entity;
    }
    EXPECT_TRUE(exitHeard);
    EXPECT_TRUE(AreaIds(bob, true).contains(alice.Entity));
    EXPECT_TRUE(Ops<protocol::OpMove>(carol, protocol::Move).empty());
    const std::set<int> carolLost = AreaIds(carol, true);
    EXPECT_FALSE(carolLost.contains(alice.Entity));
    EXPECT_FALSE(carolLost.contains(bob.Entity));
    for (const int id : carolLost) {
        EXPECT_TRUE(carolKnew.contains(id)) << "carol was told entity " << id << " left without having seen it";
    }
}

// Every reply reports a count that the server rolls, so the stored bag is compared with the
// replies and not with fixed numbers.
TEST_F(RoomTest, GatheringWithAndWithoutToolsAtATreeAndAPondAndEatingFruit) {
    Member alice = Join("alice", [](PlayerRecord& r) { Bag(r, {{Axe, 1}, {Bottle, 2}, {Berry, 1}}); });
    WalkTo(alice, 134.3f, 107.4f);  // 3 from tree 3 (radius 2.5)
    // Hand 0 means that nothing is held. The same request with the axe succeeds next, so the tool
    // is the only reason for this refusal.
    EXPECT_EQ(Operate(alice, 3, 0).resulttype(), protocol::ORTNone);  // wood needs the axe
    const auto wood = Operate(alice, 3, Axe);
    EXPECT_EQ(wood.resulttype(), protocol::ORTCollect);
    EXPECT_EQ(wood.prop(), Wood);
    EXPECT_GE(wood.count(), 1);

    WalkTo(alice, 168.4f, 96.0f);  // 5.3 from pond 25 (radius 5)
    const auto water = Operate(alice, 25, Bottle);
    EXPECT_EQ(water.resulttype(), protocol::ORTCollectWater);
    // The reply names the bottle in the hand, not the filled one it turns into. The count is at
    // most 2 because each portion needs an empty bottle: a count of 1 leaves one full and one
    // empty bottle in the bag.
    EXPECT_EQ(water.prop(), Bottle);
    EXPECT_GE(water.count(), 1);
    EXPECT_LE(water.count(), 2);

    // Resource 0 means no resource, which makes this a use of the held prop itself.
    const auto eaten = Operate(alice, 0, Berry);
    EXPECT_EQ(eaten.resulttype(), protocol::ORTEat);
    EXPECT_EQ(eaten.prop(), Berry);

    // Leaving has the record saved, so this must come before the counts are read from the store.
    alice.Peer->SendEmpty(protocol::ExitRoom);
    Drain(alice);
    EXPECT_EQ(StoredCount(alice, Wood), wood.count());
    EXPECT_EQ(StoredCount(alice, FullBottle), water.count());
    EXPECT_EQ(StoredCount(alice, Bottle), 2 - water.count());
    EXPECT_EQ(StoredCount(alice, Berry), 0);
    EXPECT_EQ(StoredCount(alice, Axe), 1);
}

// Drinking a filled bottle leaves its empty bottle: the bag keeps it and the client is told
// with the props-added event; food that is no container leaves nothing.
TEST_F(RoomTest, ADrunkBottleLeavesItsEmptyBottleAndTheClientHearsOfIt) {
    Member alice = Join("alice", [](PlayerRecord& r) {
        Bag(r, {{FullBottle, 2}, {Berry, 1}});
        r.Thirst = 30;
    });
    const auto drunk = Operate(alice, 0, FullBottle);
    EXPECT_EQ(drunk.resulttype(), protocol::ORTEat);
    EXPECT_EQ(drunk.prop(), FullBottle);
    Drain(alice);
    const auto added = Events<protocol::AddProps>(alice, protocol::EvtAddProps);
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(added[0].list_size(), 1);
    EXPECT_EQ(added[0].list(0).type(), Bottle);
    EXPECT_EQ(added[0].list(0).count(), 1);

    alice.Inbox.clear();
    Advance(2.0);  // past the operate cooldown
    EXPECT_EQ(Operate(alice, 0, Berry).resulttype(), protocol::ORTEat);
    Drain(alice);
    EXPECT_TRUE(Events<protocol::AddProps>(alice, protocol::EvtAddProps).empty());

    alice.Peer->SendEmpty(protocol::ExitRoom);
    Drain(alice);
    EXPECT_EQ(StoredCount(alice, FullBottle), 1);
    EXPECT_EQ(StoredCount(alice, Bottle), 1);
    EXPECT_EQ(StoredCount(alice, Berry), 0);
}

// A registered player starts with the global table's kit in the bag.
TEST_F(RoomTest, ANewPlayerStartsWithTheKit) {
    const ServerTables tables = ServerTables::Load(settings.AssetsDir);
    ASSERT_FALSE(tables.Global.startkit().empty()) << "the shipped tables give a starting kit";
    Member bob = Join("bob");
    bob.Peer->SendEmpty(protocol::ExitRoom);
    Drain(bob);
    for (const auto& item : tables.Global.startkit()) EXPECT_EQ(StoredCount(bob, item.type()), item.count()) << item.type();
}

TEST_F(RoomTest, ATreeEmptiesForEveryoneAndGrowsBack) {
    Member alice = Join("alice", [](PlayerRecord& r) { Bag(r, {{Axe, 1}}); });
    Member bob = Join("bob");
    WalkTo(alice, 134.3f, 107.4f);
    // One gathering per operate cooldown, as the client's button allows.
    const double cooldown = ServerTables::Load(settings.AssetsDir).Role.humanoperatecd();
    // The tree's MaxCount and the wood's ReviveTime, as the shipped tables set them.
    const WorldTables world = WorldTables::Load(settings.AssetsDir);
    int maxCount = 0;
    for (const auto& placed : world.Map().resources())
        if (placed.id() == 3) maxCount = placed.maxcount();
    ASSERT_GT(maxCount, 0);
    ASSERT_NE(world.NatureType(pbcomm::Wood), nullptr);
    const double revive = world.NatureType(pbcomm::Wood)->revivetime();
    for (int i = 0; i < maxCount; ++i) {
        Advance(cooldown);
        EXPECT_EQ(Operate(alice, 3, Axe).resulttype(), protocol::ORTCollect) << i;
    }
    Advance(cooldown);
    EXPECT_EQ(Operate(alice, 3, Axe).resulttype(), protocol::ORTNone);
    Drain(bob);
    const auto empty = Events<protocol::NatureResEmpty>(bob, protocol::EvtNatureResEmpty);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].list(0), 3);

    bob.Inbox.clear();
    Advance(revive + 6, 1.0);  // regrowth is checked every 5 s
    Drain(bob);
    const auto made = Events<protocol::NatureStaticResMade>(bob, protocol::EvtNatureStaticResMade);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].list(0), 3);
    EXPECT_EQ(Operate(alice, 3, Axe).resulttype(), protocol::ORTCollect);
}

TEST_F(RoomTest, ADeadPlayerEntersAgainOnlyByARestart) {
    LogCapture log;
    // Below what one second of both empty needs takes (the level's hunger and thirst rates).
    Member alice = Join("alice", [](PlayerRecord& r) {
        r.Hunger = 0;
        r.Thirst = 0;
        r.CurBlood = 0.1f;
    });
    Advance(1.0);
    Drain(alice);
    const auto dead = Events<protocol::EntityDead>(alice, protocol::Evt_EntityDead);
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_EQ(dead[0].entityid(), alice.Entity);
    EXPECT_TRUE(log.Contains("alice died (thirst)")) << "the death is logged with what killed";
    const auto stored = OpenStore()->FindByCookie(alice.Cookie);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->CurBlood, 0);
    EXPECT_EQ(stored->SpaceID, 0);

    alice.Peer->SendEmpty(protocol::ExitRoom);
    EXPECT_EQ(Enter(*alice.Peer, RoomId, roommsg::Normal).errorcode(), roommsg::IntoRoomFailed);
    const auto restarted = Enter(*alice.Peer, RoomId, roommsg::Restart);
    ASSERT_EQ(restarted.errorcode(), roommsg::NonErr);
    alice.Entity = restarted.idinroom();
    GameData(alice);
    alice.Inbox.clear();
    Advance(1.0);
    Drain(alice);
    bool alive = false;
    for (const auto& frame : alice.Inbox) {
        alive |= frame.Cmd == protocol::UpdateRoleData && frame.As<protocol::UpdateRoleRes>().curblood() > 99;
    }
    EXPECT_TRUE(alive);
}

TEST_F(RoomTest, PacksForAnotherRoleOrOutsideARoomChangeNothingAndTheConnectionStays) {
    Member alice = Join("alice", [](PlayerRecord& r) { Bag(r, {{Axe, 1}}); });
    Member bob = Join("bob");
    Advance(0.2);
    Drain(bob);
    bob.Inbox.clear();
    // A step of 0.2 would be accepted from alice herself, so only the foreign role id can keep it
    // from bob.
    protocol::OpMove move;
    move.set_x(alice.X + 0.2f);
    move.set_y(alice.Y);
    protocol::OpPack pack;
    pack.set_optype(protocol::Move);
    pack.set_oprole(bob.Entity);
    pack.set_data(move.SerializeAsString());
    alice.Peer->Send(protocol::ReqOperate, pack);
    Advance(0.2);
    Drain(bob);
    EXPECT_TRUE(Ops<protocol::OpMove>(bob, protocol::Move).empty());

    alice.Peer->SendEmpty(protocol::ExitRoom);
    pack.set_oprole(0);
    alice.Peer->Send(protocol::ReqOperate, pack);  // in the lobby: nothing to act on
    alice.Peer->SendEmpty(protocol::ReqGameData);
    Drain(alice);
    // The reply to the request made in Join was taken by GameData and never reached this inbox, so
    // a frame of this kind could only be an answer given in the lobby.
    for (const auto& frame : alice.Inbox) {
        EXPECT_NE(frame.Cmd, protocol::ReqGameData);
    }
    EXPECT_TRUE(alice.Peer->IsConnected());
}

TEST_F(RoomTest, ABoarOfTheIslandIsShownChasesAndBitesAPlayerWhoComesToItsLair) {
    // The boars' spawn point of the built map lies at (130, 215), far from the start area; a
    // boar stays within its area (radius 30), so from there it is always in sight (40).
    auto walker = Join("猎人");
    walker.Inbox.clear();
    WalkTo(walker, 130, 212);
    Advance(0.5);
    Drain(walker);
    std::set<int> boars;
    float boarX = 0, boarY = 0;
    for (const auto& list : Events<protocol::EntityDataList>(walker, protocol::EvtUpdateAOIEntitys)) {
        for (const auto& entity : list.list()) {
            if (entity.resname() == "boar") {
                EXPECT_EQ(entity.name(), "野猪");  // the client finds the kind by this name
                boars.insert(entity.id());
                boarX = entity.posx();
                boarY = entity.posy();
            }
        }
    }
    ASSERT_EQ(boars.size(), 1u);
    // Walks up to where the boar was last said to be until it notices the player.
    bool chased = false, bitten = false;
    std::size_t read = 0;
    for (int attempt = 0; attempt < 8 && !bitten; ++attempt) {
        const float dx = boarX - walker.X, dy = boarY - walker.Y, d = std::hypot(dx, dy);
        if (d > 3) {
            WalkTo(walker, walker.X + dx / d * (d - 3), walker.Y + dy / d * (d - 3));
        }
        Advance(3);
        Drain(walker);
        for (; read < walker.Inbox.size(); ++read) {
            const Frame& frame = walker.Inbox[read];
            if (frame.Cmd != protocol::AIActionMsg) {
                continue;
            }
            const auto action = frame.As<protocol::AIAction>();
            if (!boars.contains(action.entityid())) {
                continue;  // the rabbits and deer of a nearby area
            }
            if (action.type() == protocol::Idle) {
                pbcomm::Point at;
                at.ParseFromString(action.data());
                boarX = at.x();
                boarY = at.y();
            } else if (action.type() == protocol::Wander) {
                protocol::AIWander wander;
                wander.ParseFromString(action.data());
                boarX = wander.target().x();
                boarY = wander.target().y();
            } else if (action.type() == protocol::Chase) {
                protocol::AIChase chase;
                ASSERT_TRUE(chase.ParseFromString(action.data()));
                chased = chased || chase.target() == walker.Entity;
            } else if (action.type() == protocol::Attack) {
                bitten = true;
            }
        }
    }
    EXPECT_TRUE(chased);
    EXPECT_TRUE(bitten);
    // The bites show in the player's health (beyond what hunger and thirst could take).
    std::vector<float> health;
    for (const auto& frame : walker.Inbox) {
        if (frame.Cmd == protocol::UpdateRoleData) {
            health.push_back(frame.As<protocol::UpdateRoleRes>().curblood());
        }
    }
    ASSERT_FALSE(health.empty());
    // At least one bite of the boar's power (hunger and thirst take well under 1 a second).
    const WorldTables tables = WorldTables::Load(settings.AssetsDir);  // the creature lives in it
    const pbcfg::AICfg* boar = tables.Creature(3);
    ASSERT_NE(boar, nullptr);
    EXPECT_LE(health.back(), health.front() - boar->power());
}

// With ServerSettings::RoomSeed a room rolls the same for the same play: a newcomer is placed
// at the same random point of the start area and, at the boars' lair, shown the same creatures,
// spawned at the same places and wandering off to the same targets. Another seed, or another
// room of the same seed, plays differently.
TEST_F(RoomTest, ASeededRoomPlaysTheSameAgainAndAnotherSeedOrRoomDoesNot) {
    int runs = 0;
    const auto play = [&](std::uint64_t seed, int room) {
        StopServer();
        settings.RoomSeed = seed;
        clock->store(0);
        StartServer();
        Member member;
        member.Peer = Player("run" + std::to_string(++runs), &member.Cookie);  // one database for all runs
        const auto entered = Enter(*member.Peer, room, roommsg::Normal);
        EXPECT_EQ(entered.errorcode(), roommsg::NonErr);
        member.Entity = entered.idinroom();
        GameData(member);
        std::ostringstream seen;
        seen << member.X << ' ' << member.Y;
        WalkTo(member, 130, 200);  // within sight of the boars' lair at (130, 215)
        Advance(5);
        Drain(member);
        for (const auto& list : Events<protocol::EntityDataList>(member, protocol::EvtUpdateAOIEntitys)) {
            for (const auto& entity : list.list()) {
                seen << " | " << entity.name() << ' ' << entity.posx() << ' ' << entity.posy();
            }
        }
        for (const auto& frame : member.Inbox) {
            if (frame.Cmd == protocol::AIActionMsg) {
                const auto action = frame.As<protocol::AIAction>();
                seen << " | " << protocol::EAIAction_Name(action.type()) << ' ' << action.data().size();
                protocol::AIWander wander;
                if (action.type() == protocol::Wander && wander.ParseFromString(action.data())) {
                    seen << ' ' << wander.target().x() << ' ' << wander.target().y();
                }
            }
        }
        return seen.str();
    };
    const std::string first = play(11, RoomId);
    EXPECT_EQ(play(11, RoomId), first);
    EXPECT_NE(play(12, RoomId), first);
    EXPECT_NE(play(11, 9), first);
}

}  // namespace
}  // namespace sw::test
