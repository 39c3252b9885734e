// The rate rules of a room: how far movement reports may carry a player over the room's clock,
// and the cooldowns of gathering, eating and attacking from the role table. A world of small
// tables driven by hand (the test passes the time); bursts come as a hostile client sends them,
// fair play as the client does.
#include "server/ServerTables.h"
#include "server/room/RoomMath.h"
#include "server/room/RoomWorld.h"
#include "tests/server/StoredBag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace sw {
namespace {

struct Sent {
    protocol::EClientMsg Cmd;
    std::string Payload;
};

constexpr int Rock = 1;
constexpr int Berry = 7, Stone = 10;
constexpr float Speed = 5;
constexpr float StartX = 100, StartY = 100;

class RoomRatesTest : public ::testing::Test {
protected:
    RoomRatesTest() {
        tables.Global.set_rolepropertyupdaterate(1.0f);
        tables.Global.set_aoidistance(40.0f);
        tables.Global.set_naturecheckresrate(5.0f);
        tables.Global.set_roleupdaterate(0.1f);
        tables.Role.Clear();
        tables.Role.set_speed(Speed);
        tables.Role.set_zombiespeed(6);
        tables.Role.set_collider(0.5f);
        tables.Role.set_attackdistance(2);
        tables.Role.set_humanattackcd(1.0f);
        tables.Role.set_humanoperatecd(1.5f);
        tables.Role.set_zombieattackcd(0.8f);
        tables.Role.set_zombieoperatecd(6.0f);
        auto* level = tables.Role.add_levelcfg();
        level->set_level(1);
        level->set_maxonlineminute(1e6f);
        level->set_maxblood(1000);
        level->set_maxhunger(1000);
        level->set_maxthirst(1000);
        level->set_power(10);
        auto* zombie = tables.Role.add_zombielevelcfgs();
        zombie->set_level(1);
        zombie->set_maxblood(1000);
        zombie->set_power(7);

        pbcfg::NatureResCfgList rules;
        auto* stone = rules.add_list();
        stone->set_type(pbcomm::Stone);
        stone->set_needhunger(1);
        stone->set_probability(1);
        stone->add_hasproptypes(Stone);
        stone->mutable_countrange()->set_min(1);
        stone->mutable_countrange()->set_max(1);
        pbcfg::PropCfgList props;
        auto* berry = props.add_list();
        berry->set_type(Berry);
        berry->set_edible(true);
        auto* hunger = berry->add_propertylist();
        hunger->set_property(pbcomm::EPHunger);
        hunger->set_value("1");
        props.add_list()->set_type(Stone);
        pbcfg::MapInitData map;
        auto* rock = map.add_resources();
        rock->set_id(Rock);
        rock->set_res(pbcomm::Stone);
        rock->set_maxcount(0);  // never empties
        rock->set_x(StartX);
        rock->set_y(StartY - 2);
        rock->set_radius(1);
        rock->set_resname("rock");
        map.mutable_playerinitpos()->set_x(StartX);
        map.mutable_playerinitpos()->set_y(StartY);
        world = WorldTables::From(rules, props, map);
        room = std::make_unique<RoomWorld>(
            3, tables, world,
            [this](std::uint64_t session, protocol::EClientMsg cmd, std::span<const std::uint8_t> payload) {
                sent[session].push_back({cmd, std::string(payload.begin(), payload.end())});
            },
            [](const PlayerRecord&) { return true; }, 5);
    }

    PlayerRecord& Enter(std::uint64_t session, std::map<int, int> bag = {}) {
        PlayerRecord& record = records[session];
        record.Id = static_cast<std::int64_t>(session);
        record.Name = "p" + std::to_string(session);
        record.CurBlood = record.Hunger = record.Thirst = 1000;
        record.SpaceID = 3;
        record.BagData = test::StoredBag(bag);
        room->Join(session, Entity(session), record, now);
        room->OnGameData(session, now);
        return record;
    }
    static std::int32_t Entity(std::uint64_t session) { return 10 + static_cast<std::int32_t>(session); }
    const RoomPlayer& Player(std::uint64_t session) const { return *room->FindPlayer(session); }

    // Ticks the room through `seconds` of its clock.
    void Step(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.05)); ++i) {
            now += 0.05;
            room->Tick(now);
        }
    }
    template <typename Message>
    void Op(std::uint64_t session, protocol::EOpType type, const Message& data) {
        protocol::OpPack pack;
        pack.set_optype(type);
        pack.set_data(data.SerializeAsString());
        room->OnOperate(session, pack, now);
    }
    void Move(std::uint64_t session, float x, float y) {
        protocol::OpMove move;
        move.set_x(x);
        move.set_y(y);
        move.set_velocityx(Speed);
        Op(session, protocol::Move, move);
    }
    void Operate(std::uint64_t session, int res, int hand) {
        protocol::OpOperate operate;
        operate.set_resid(res);
        operate.set_curhandprop(hand);
        Op(session, protocol::Operate, operate);
    }
    void Attack(std::uint64_t session, float dx, float dy) {
        protocol::OpAttack attack;
        attack.mutable_direction()->set_x(dx);
        attack.mutable_direction()->set_y(dy);
        Op(session, protocol::OTAttack, attack);
    }
    // The result types of the Operate replies sent to `session` since the last call.
    std::vector<protocol::EOpResultType> OperateResults(std::uint64_t session) {
        std::vector<protocol::EOpResultType> out;
        for (const auto& frame : std::exchange(sent[session], {})) {
            protocol::OpPack pack;
            protocol::OpOperateRes result;
            if (frame.Cmd == protocol::ReqOperate && pack.ParseFromString(frame.Payload) &&
                pack.optype() == protocol::Operate && result.ParseFromString(pack.data())) {
                out.push_back(result.resulttype());
            }
        }
        return out;
    }
    // How many blows `session` was told it struck since the last call.
    int Blows(std::uint64_t session) {
        int blows = 0;
        for (const auto& frame : std::exchange(sent[session], {})) {
            protocol::OpPack pack;
            blows += frame.Cmd == protocol::ReqOperate && pack.ParseFromString(frame.Payload) &&
                     pack.optype() == protocol::OTAttack && pack.oprole() == Entity(session);
        }
        return blows;
    }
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
    double now = 100;
};

// A run of reports along x: `Count` of them, each `Interval` seconds after the one before and
// `Step` units further on.
struct Reports {
    int Count;
    double Interval;
    float Step;
};

// However the reports are spaced, a player travels no farther than its speed carries it over
// the room's clock and one window of travel saved up; reports at the client's rate, on time,
// early, late or held up and delivered together, are taken as they are.
TEST_F(RoomRatesTest, MoveReportsCarryAPlayerNoFartherThanItsSpeedOverTheRoomsClock) {
    const float window = Speed * static_cast<float>(RoomMovement::MoveWindow + RoomMovement::MoveJitter);
    // Reports of 0.5 at once that use up a full allowance.
    const int drain = static_cast<int>(std::lround(Speed * RoomMovement::MoveWindow / 0.5));
    const float drained = static_cast<float>(drain) * 0.5f;
    const struct Case {
        const char* Name;
        double Standing;  // seconds between the entry and the first run
        std::vector<Reports> Runs;
        float Low, High;  // bounds of the distance travelled along x
    } cases[] = {
        // Fair play: the client reports every 0.1 s (0.12 s when its fixed steps fall so) while
        // walking at the speed; the player ends exactly where it said.
        {"walking from the moment of entry", 0, {{60, 0.1, 0.5f}}, 30, 30},
        {"walking after standing", 3, {{60, 0.12, 0.6f}}, 36, 36},
        // A busy room reads the first reports of many entering players late, several at once.
        {"the first second of reports read at once", 0, {{10, 0.001, 0.5f}, {20, 0.1, 0.5f}}, 15, 15},
        {"0.8 s of reports held up and delivered together",
         2,
         {{20, 0.1, 0.5f}, {1, 0.8, 0.5f}, {7, 0, 0.5f}, {20, 0.1, 0.5f}},
         24,
         24},
        // With the allowance used up, a report may still come up to MoveJitter early.
        {"reports 80 ms early and late in turn, nothing saved up",
         2,
         {{drain, 0, 0.5f},
          {1, 0.02, 0.5f}, {1, 0.18, 0.5f}, {1, 0.02, 0.5f}, {1, 0.18, 0.5f}, {1, 0.02, 0.5f}, {1, 0.18, 0.5f}},
         drained + 3,
         drained + 3},
        // A client whose frame clock fell behind the room's (a loaded machine) catches up: what
        // it did not use while slow, it may use at once.
        {"walking slowly, then making it up at once",
         2,
         {{drain, 0, 0.5f}, {20, 0.1, 0.3f}, {8, 0.001, 0.5f}},
         drained + 10,
         drained + 10},
        // Bursts: one window's travel at most, however many reports carry it.
        {"400 reports in 5 ms", 2, {{400, 0.0000125, 0.5f}}, window, window + Speed * 0.005f},
        {"a report every 10 ms at 56 units a second", 2, {{200, 0.01, 0.56f}}, Speed * 1.99f + window,
         Speed * 2 + window},
        {"a jump of 20 units after standing", 5, {{1, 0.1, 20}}, window, window},
        {"a jump of 20 units straight after the entry", 0, {{1, 0.1, 20}}, window, window},
    };
    std::uint64_t session = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ++session;
        Enter(session);
        const RoomPlayer& player = Player(session);
        const float startX = player.X, startY = player.Y;
        now += c.Standing;
        float reported = startX;
        for (const Reports& run : c.Runs) {
            for (int i = 0; i < run.Count; ++i) {
                now += run.Interval;
                reported += run.Step;
                Move(session, reported, startY);
            }
        }
        EXPECT_GE(player.X - startX, c.Low - 1e-3f);
        EXPECT_LE(player.X - startX, c.High + 1e-3f);
        EXPECT_FLOAT_EQ(player.Y, startY);  // shortened along the reported direction
        room->Leave(session, now);
    }
}

// A zombie's sprint raises the speed its reports are held to, and its end lowers it again.
TEST_F(RoomRatesTest, ASprintingZombieMovesAtItsSprintSpeedAndNoFasterOnceItEnds) {
    tables.Role.set_zombiemaxspeed(9);
    tables.Role.set_zombieaddspeedduring(3);
    Enter(1);
    room->MutablePlayer(1)->Form = pbcomm::FormZombie;
    room->MutablePlayer(1)->Speed = tables.Role.zombiespeed();
    Step(2);
    const RoomPlayer& zombie = Player(1);
    const float startX = zombie.X;
    Op(1, protocol::ZombieOperate, protocol::RequestGameData{});
    ASSERT_FLOAT_EQ(zombie.Speed, 9);
    for (int i = 0; i < 25; ++i) {  // 2.5 s at 9
        Step(0.1);
        Move(1, zombie.X + 0.9f, zombie.Y);
    }
    EXPECT_NEAR(zombie.X - startX, 22.5f, 1e-3f);
    Step(1.0);  // the sprint is over: back to 6
    ASSERT_FLOAT_EQ(zombie.Speed, 6);
    const float walkedX = zombie.X;
    for (int i = 0; i < 30; ++i) {  // 3 s of reports at 9 again
        Step(0.1);
        Move(1, zombie.X + 0.9f, zombie.Y);
    }
    EXPECT_LE(zombie.X - walkedX, 6 * (3 + RoomMovement::MoveWindow + RoomMovement::MoveJitter) + 1e-3f);
    EXPECT_GT(zombie.X - walkedX, 6 * 3.0f);
}

// Gathering and eating each succeed once per HumanOperateCD (a little slack for jitter): a
// burst of 30 packs gives one, the rest are answered as any refused operation is (ORTNone),
// and packs at the client's own pace all go through.
TEST_F(RoomRatesTest, OperateBurstsSucceedOncePerCooldown) {
    const double cooldown = tables.Role.humanoperatecd();
    const struct Case {
        const char* Name;
        int Res, Hand;
        protocol::EOpResultType Taken;
        int Prop, Gain;  // what one success changes in the bag
    } cases[] = {
        {"gathering at a rock", Rock, 0, protocol::ORTCollect, Stone, 1},
        {"eating a berry", 0, Berry, protocol::ORTEat, Berry, -1},
    };
    std::uint64_t session = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ++session;
        Enter(session, {{Berry, 100}});
        Step(1);
        const int before = BagCount(session, c.Prop);
        const auto burst = [&](int packs) {
            for (int i = 0; i < packs; ++i) {
                Operate(session, c.Res, c.Hand);
            }
            // Every pack is answered: taken, or refused with ORTNone.
            const auto results = OperateResults(session);
            const auto taken = std::count(results.begin(), results.end(), c.Taken);
            const auto refused = std::count(results.begin(), results.end(), protocol::ORTNone);
            EXPECT_EQ(taken + refused, packs);
            return static_cast<int>(taken);
        };
        EXPECT_EQ(burst(30), 1);
        EXPECT_EQ(BagCount(session, c.Prop), before + c.Gain);
        now += cooldown - RoomMath::CooldownSlack - 0.01;
        EXPECT_EQ(burst(30), 0) << "still cooling down";
        now += 0.01;
        EXPECT_EQ(burst(30), 1) << "within the slack of the cooldown";
        // The client's button waits the cooldown and half a second.
        for (int press = 0; press < 5; ++press) {
            now += cooldown + 0.5;
            EXPECT_EQ(burst(1), 1) << "press " << press;
        }
        EXPECT_EQ(BagCount(session, c.Prop), before + 7 * c.Gain);
        room->Leave(session, now);
    }
}

// The client sends a gathering when its animation ends (about a second after the press) and a
// meal at the press, so a meal pressed one button cooldown after a gathering comes sooner after
// it than the cooldown: the two keep cooldowns of their own.
TEST_F(RoomRatesTest, AMealRightAfterAGatheringIsTaken) {
    Enter(1, {{Berry, 5}});
    Step(1);
    Operate(1, Rock, 0);
    now += 0.9;
    Operate(1, 0, Berry);
    EXPECT_EQ(OperateResults(1),
              (std::vector<protocol::EOpResultType>{protocol::ORTCollect, protocol::ORTEat}));
}

// Blows land once per attack cooldown of the attacker's form; the refused ones send nothing
// and hurt no one.
TEST_F(RoomRatesTest, AttackBurstsLandOncePerCooldownOfTheForm) {
    const struct Case {
        const char* Name;
        pbcomm::ERoleForm Form;
        double Cooldown;
        float Power;
    } cases[] = {
        {"human", pbcomm::FormHuman, tables.Role.humanattackcd(), 10},
        {"zombie", pbcomm::FormZombie, tables.Role.zombieattackcd(), 7},
    };
    std::uint64_t session = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::uint64_t attacker = ++session, victim = ++session;
        Enter(attacker);
        PlayerRecord& hurt = Enter(victim);
        room->MutablePlayer(attacker)->Form = c.Form;
        Step(1);
        Move(victim, Player(victim).X + 1, Player(victim).Y);  // both came in at one point
        const float dx = Player(victim).X - Player(attacker).X, dy = Player(victim).Y - Player(attacker).Y;
        ASSERT_LT(std::hypot(dx, dy), tables.Role.attackdistance());
        const auto burst = [&](int packs) {
            for (int i = 0; i < packs; ++i) {
                Attack(attacker, dx, dy);
            }
            return Blows(attacker);
        };
        const float health = hurt.CurBlood;
        EXPECT_EQ(burst(30), 1);
        EXPECT_FLOAT_EQ(hurt.CurBlood, health - c.Power);
        now += c.Cooldown - RoomMath::CooldownSlack - 0.01;
        EXPECT_EQ(burst(30), 0) << "still cooling down";
        now += 0.01;
        EXPECT_EQ(burst(30), 1) << "within the slack of the cooldown";
        for (int press = 0; press < 4; ++press) {
            now += c.Cooldown + 0.5;  // the client's button
            EXPECT_EQ(burst(1), 1) << "press " << press;
        }
        EXPECT_FLOAT_EQ(hurt.CurBlood, health - 6 * c.Power);
        room->Leave(attacker, now);
        room->Leave(victim, now);
    }
}

}  // namespace
}  // namespace sw
