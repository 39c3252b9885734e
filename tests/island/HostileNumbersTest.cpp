// Every in-room message that carries floats, sent with numbers that are not finite or absurd
// (NaN, infinities, a place or speed a billion units out): nothing of it may reach the world
// (entities' places and speeds, resources), the HUD's player data, or the reports the client
// sends afterwards. Each case runs on a fresh island with a remote role (20), a boar (22) and
// a resource (101) placed by well-formed messages first.
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "player/RoleInfoData.h"
#include "tests/island/IslandFixture.h"
#include "world/BaseEntity.h"
#include "world/BaseRes.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "world/NatureManager.h"
#include "world/Role.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace sw::test {
namespace {

constexpr int RemoteId = 20;
constexpr int BoarId = 22;

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class HostileNumbersTest : public IslandFixture {
public:
    // The cases of the table send through these.
    using IslandFixture::Deliver;
    using IslandFixture::Reply;
    using IslandFixture::SendEvent;
    using IslandFixture::Spawn;
    template <class Message>
    void Op(int role, protocol::EOpType type, const Message& message) {
        QueueOp(role, type, message);
        Deliver();
    }
    template <class Message>
    void Action(protocol::EAIAction type, const Message& message) {
        protocol::AIAction action;
        action.set_type(type);
        action.set_entityid(BoarId);
        action.set_data(message.SerializeAsString());
        Reply(protocol::AIActionMsg, action);
        Deliver();
    }
protected:
    static pbcomm::Point P(float x, float y) {
        pbcomm::Point p;
        p.set_x(x);
        p.set_y(y);
        return p;
    }

    // The world and the player as a well-formed room left them.
    struct Snapshot {
        std::map<int, glm::vec3> places;
        std::map<int, float> speeds;
        float health = 0, hunger = 0, thirst = 0, onlineTime = 0;
        std::size_t entities = 0;
        bool resource = false;
    };
    Snapshot Take() {
        Snapshot s;
        for (const auto& [id, handle] : Scene().EntityMng().Entities()) {
            if (BaseEntity* e = handle.Get()) s.places[id] = e->GetTransform().Position();
            if (Role* role = RoleOf(id)) s.speeds[id] = role->GetSpeed();
        }
        s.entities = Scene().EntityMng().Entities().size();
        const RoleInfoData& player = *Client::Instance()->PlayerData();
        s.health = player.Health();
        s.hunger = player.Hunger();
        s.thirst = player.Thirst();
        s.onlineTime = player.Infos.onlinetime();
        s.resource = Scene().NatureMng().GetRes(101) != nullptr;
        return s;
    }
};

TEST_F(HostileNumbersTest, NothingNonFiniteOrAbsurdReachesTheWorldTheHudOrAReport) {
    using Send = std::function<void(HostileNumbersTest&, float)>;
    struct Case {
        const char* message;
        Send send;
    };
    const Case cases[] = {
        {"EvtUpdateSpeed",
         [](HostileNumbersTest& t, float bad) {
             protocol::UpdateSpeed speed;
             speed.set_entityid(LocalId);
             speed.set_speed(bad);
             t.SendEvent(protocol::EvtUpdateSpeed, speed);
         }},
        {"ZombieOperate",
         [](HostileNumbersTest& t, float bad) {
             protocol::UpdateSpeed speed;
             speed.set_speed(bad);
             t.Op(LocalId, protocol::ZombieOperate, speed);
         }},
        {"EvtUpdateAOIEntitys place",
         [](HostileNumbersTest& t, float bad) { t.Spawn({Entity(30, "role", bad, 10.0f), Entity(31, "wolf", 12, bad)}); }},
        {"EvtUpdateAOIEntitys speed",
         [](HostileNumbersTest& t, float bad) {
             protocol::EntityData e = Entity(30, "role", 10, 10);
             e.set_speed(bad);
             t.Spawn({e});
         }},
        {"Move place",
         [](HostileNumbersTest& t, float bad) {
             protocol::OpMove move;
             move.set_x(bad);
             move.set_y(20);
             move.set_velocityx(1);
             t.Op(RemoteId, protocol::Move, move);
         }},
        {"Move velocity",
         [](HostileNumbersTest& t, float bad) {
             protocol::OpMove move;
             move.set_x(20);
             move.set_y(20);
             move.set_velocityx(bad);
             move.set_velocityy(1);
             t.Op(RemoteId, protocol::Move, move);
         }},
        {"StopMove",
         [](HostileNumbersTest& t, float bad) {
             protocol::OpStopMove stop;
             stop.set_x(20);
             stop.set_y(bad);
             t.Op(RemoteId, protocol::StopMove, stop);
         }},
        {"AttackAnime",
         [](HostileNumbersTest& t, float bad) {
             protocol::OpAttackAnimeResp attack;
             *attack.mutable_position() = P(20, 20);
             *attack.mutable_direction() = P(bad, 1);
             t.Op(RemoteId, protocol::AttackAnime, attack);
         }},
        {"OTAttack",
         [](HostileNumbersTest& t, float bad) {
             protocol::OpAttackResp attack;
             *attack.mutable_position() = P(bad, 20);
             *attack.mutable_direction() = P(1, bad);
             t.Op(RemoteId, protocol::OTAttack, attack);
         }},
        {"UpdateRoleData",
         [](HostileNumbersTest& t, float bad) {
             protocol::UpdateRoleRes data;
             data.set_curblood(bad);
             data.set_hunger(bad);
             data.set_thirst(50);
             data.set_onlinetime(bad);
             t.Reply(protocol::UpdateRoleData, data);
             t.Deliver();
         }},
        {"MakeProp",
         [](HostileNumbersTest& t, float bad) {
             protocol::PropMakeResp resp;
             resp.set_err(protocol::EErrorNone);
             resp.set_hunger(bad);
             resp.set_thirst(bad);
             t.Reply(protocol::MakeProp, resp);
             t.Deliver();
         }},
        {"AIAction Idle", [](HostileNumbersTest& t, float bad) { t.Action(protocol::Idle, P(bad, bad)); }},
        {"AIAction Wander",
         [](HostileNumbersTest& t, float bad) {
             protocol::AIWander wander;
             *wander.mutable_curpos() = P(40, 40);
             *wander.mutable_target() = P(bad, 40);
             t.Action(protocol::Wander, wander);
         }},
        {"AIAction Chase",
         [](HostileNumbersTest& t, float bad) {
             protocol::AIChase chase;
             chase.set_target(LocalId);
             *chase.mutable_curpos() = P(40, 40);
             chase.set_speed(bad);
             t.Action(protocol::Chase, chase);
         }},
        {"AIAction RunAway",
         [](HostileNumbersTest& t, float bad) {
             protocol::AIRunAway run;
             *run.mutable_curpos() = P(bad, 40);
             *run.mutable_target() = P(60, 60);
             t.Action(protocol::RunAway, run);
         }},
        {"EvtNatureResAdd",
         [](HostileNumbersTest& t, float bad) {
             protocol::NatureResDynamic res;
             res.set_id(102);
             res.set_resname("rabbit_meat");
             *res.mutable_pos() = P(bad, 50);
             t.SendEvent(protocol::EvtNatureResAdd, res);
         }},
    };
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1e9f};
    bool first = true;
    for (const Case& c : cases)
        for (float bad : values) {
            SCOPED_TRACE(std::string(c.message) + " with " + std::to_string(bad));
            FreshCase(first);
            first = false;
            EnterIsland();
            Spawn({Entity(RemoteId, "role", 20, 20), Entity(BoarId, "boar", 40, 40)});
            protocol::NatureResDynamic meat;
            meat.set_id(101);
            meat.set_resname("rabbit_meat");
            *meat.mutable_pos() = P(50, 50);
            SendEvent(protocol::EvtNatureResAdd, meat);
            Step(3);
            const Snapshot before = Take();
            ASSERT_TRUE(before.resource);

            c.send(*this, bad);
            Step(3);
            const Snapshot after = Take();
            EXPECT_EQ(after.entities, before.entities) << "an entity made from bad numbers";
            EXPECT_EQ(after.places, before.places);
            EXPECT_EQ(after.speeds, before.speeds);
            EXPECT_EQ(after.health, before.health);
            EXPECT_EQ(after.hunger, before.hunger);
            EXPECT_EQ(after.thirst, before.thirst);
            EXPECT_EQ(after.onlineTime, before.onlineTime);
            EXPECT_EQ(Scene().NatureMng().GetRes(102), nullptr);
            for (const auto& [id, handle] : Scene().EntityMng().Entities())
                if (BaseEntity* e = handle.Get()) {
                    EXPECT_TRUE(Finite(e->GetTransform().Position())) << id;
                    EXPECT_TRUE(Finite(e->GetTransform().Forward())) << id;
                }

            // The local role walks: every report it sends is finite.
            Role& local = *Scene().LocalRole();
            int reports = 0;
            for (int frame = 0; frame < 30; ++frame) {
                local.LocalMove({1.0f, 0.0f});
                Step();
            }
            while (auto frame = Expect(protocol::ReqOperate, 2)) {
                const auto pack = Parse<protocol::OpPack>(*frame);
                if (pack.optype() != protocol::Move) continue;
                protocol::OpMove move;
                ASSERT_TRUE(move.ParseFromString(pack.data()));
                EXPECT_TRUE(std::isfinite(move.x()) && std::isfinite(move.y()) && std::isfinite(move.velocityx()) &&
                            std::isfinite(move.velocityy()));
                ++reports;
            }
            EXPECT_GT(reports, 0);
        }
    EXPECT_TRUE(logs.Contains("dropped"));
}

}  // namespace
}  // namespace sw::test
