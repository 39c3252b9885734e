// Movement of roles: the local role's reports on the fixed clock, its stop message, and the
// smoothing of other players' relayed movement (extrapolation, jumps, stop glides).
#include "net/Client.h"
#include "platform/core/Engine.h"
#include "platform/world/Animator.h"
#include "tests/role/RoleFixture.h"
#include "world/AnimeController.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "world/MoveComponent.h"
#include "world/Role.h"

#include <glm/geometric.hpp>
#include <glm/gtc/epsilon.hpp>

namespace sw::test {
namespace {

constexpr float Eps = 1e-3f;
bool Near(glm::vec3 a, glm::vec3 b, float eps = Eps) { return glm::all(glm::epsilonEqual(a, b, eps)); }

protocol::OpMove MoveAt(float x, float z, float vx, float vz) {
    protocol::OpMove op;
    op.set_x(x);
    op.set_y(z);
    op.set_velocityx(vx);
    op.set_velocityy(vz);
    return op;
}

class MovementTest : public RoleFixture {
protected:
    // One fixed step per frame, so what a step queues leaves in that frame.
    void UseFixedStep(double dt) {
        GetEngine().GetTime().SetFixedDeltaTime(dt);
        runner->SetFrameDt(dt);
    }
};

TEST_F(MovementTest, LocalReportsFollowTheFixedClockOnlyWhileTheRoleMoves) {
    struct Case {
        const char* name;
        double fixedDt;
        float speed;
        bool attacking;
        std::vector<int> reportSteps;  // of the first 20 steps
    };
    // 32-bit accumulation: five steps of 0.025 s reach 0.1, five of 0.02 s fall just short.
    const std::vector<Case> cases = {
        {"0.025 s steps", 0.025, 4.0f, false, {5, 9, 13, 17}},
        {"default 0.02 s steps", 0.02, 4.0f, false, {7, 13, 19}},
        {"speed 0 moves nothing", 0.025, 0.0f, false, {}},
        {"an attack holds the role", 0.025, 4.0f, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase(&c == &cases.front());
        EnterIsland(10.0f, 30.0f);
        UseFixedStep(c.fixedDt);
        Role& role = Local();
        role.UpdateSpeed(c.speed);
        if (c.attacking) {
            // Held in the attack: the animation does not advance to its end.
            role.GetComponent<Animator>()->Speed = 0.0f;
            role.AniController()->OnAttack(pbcomm::FormHuman);
        }
        glm::vec3 start = role.GetTransform().Position();
        StickProbe& stick = Stick({0.6f, 0.8f});
        runner->Step(20);
        EXPECT_EQ(stick.sentOn, c.reportSteps);
        auto sent = SentOps(c.reportSteps.size());
        ASSERT_EQ(sent.size(), c.reportSteps.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            ASSERT_EQ(sent[i].optype(), protocol::Move);
            protocol::OpMove op;
            ASSERT_TRUE(op.ParseFromString(sent[i].data()));
            // The position reached on that step and the scaled velocity.
            glm::vec3 at = stick.positions[static_cast<std::size_t>(c.reportSteps[i] - 1)];
            EXPECT_FLOAT_EQ(op.x(), at.x);
            EXPECT_FLOAT_EQ(op.y(), at.z);
            EXPECT_NEAR(op.velocityx(), 0.6f * c.speed, 1e-4f);
            EXPECT_NEAR(op.velocityy(), 0.8f * c.speed, 1e-4f);
        }
        glm::vec3 end = role.GetTransform().Position();
        if (c.speed == 0.0f || c.attacking) {
            EXPECT_TRUE(Near(end, start)) << "the role moved";
            EXPECT_EQ(role.GetVelocity(), glm::vec3(0.0f));
        } else {
            // 20 steps along the stick's direction at the role's speed, whatever the deflection.
            EXPECT_NEAR(glm::distance(end, start), 20 * static_cast<float>(c.fixedDt) * c.speed, 1e-3f);
        }
        // Release: the stick stands, nothing more is reported, one StopMove at the end point.
        stick.stick = {0.0f, 0.0f};
        role.MoveStop();
        auto stop = OpsWithin(6);
        ASSERT_EQ(stop.size(), 1u);
        EXPECT_EQ(stop[0].optype(), protocol::StopMove);
        protocol::OpStopMove op;
        ASSERT_TRUE(op.ParseFromString(stop[0].data()));
        EXPECT_FLOAT_EQ(op.x(), end.x);
        EXPECT_FLOAT_EQ(op.y(), end.z);
    }
}

TEST_F(MovementTest, ARemoteRoleExtrapolatesForTheWindowThenStops) {
    EnterIsland();
    Spawn({Entity(20, "role", 50.0f, 50.0f)});
    Role& other = *RoleOf(20);
    const float frame = 1.0f / 60.0f;
    QueueOp(20, protocol::Move, MoveAt(50.0f, 50.0f, 6.0f, 0.0f));
    Deliver();
    Step(30);
    float travelled = other.GetTransform().Position().x - 50.0f;
    // 0.13 s on the last velocity, plus the frame the report arrived in (one frame of slack).
    EXPECT_GE(travelled, 6.0f * (MoveComponent::simulationTime + frame) - Eps);
    EXPECT_LE(travelled, 6.0f * (MoveComponent::simulationTime + 2 * frame) + Eps);
    EXPECT_EQ(other.GetVelocity(), glm::vec3(0.0f));
    EXPECT_NEAR(other.GetTransform().Position().y, GroundY, Eps) << "off the ground";
}

TEST_F(MovementTest, AReportFarFromTheShownPlaceJumpsOnlyBeyondTenUnits) {
    struct Case {
        float distance;
        bool jumps;
    };
    const std::vector<Case> cases = {{10.0f, false}, {10.01f, true}, {3.0f, false}, {40.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        FreshCase(&c == &cases.front());
        EnterIsland();
        Spawn({Entity(20, "role", 50.0f, 50.0f)});
        Role& other = *RoleOf(20);
        Step(2);
        ASSERT_TRUE(Near(other.GetTransform().Position(), {50.0f, GroundY, 50.0f}));
        QueueOp(20, protocol::Move, MoveAt(50.0f + c.distance, 50.0f, 0.0f, 3.0f));
        Deliver();
        Step(1);
        glm::vec3 at = other.GetTransform().Position();
        if (c.jumps) {
            EXPECT_FLOAT_EQ(at.x, 50.0f + c.distance);
            EXPECT_NEAR(at.y, GroundY, Eps);
            EXPECT_NEAR(at.z, 50.0f, 3.0f * 3 / 60.0f) << "more than the frames since on the velocity";
        } else {
            // It goes on from where it stands, along the reported velocity.
            EXPECT_FLOAT_EQ(at.x, 50.0f);
            EXPECT_GT(at.z, 50.0f);
        }
    }
}

TEST_F(MovementTest, AStopGlidesToThePointAtTerrainHeightInAboutATenthOfASecond) {
    EnterIsland();
    Spawn({Entity(20, "role", 50.0f, 50.0f)});
    Role& other = *RoleOf(20);
    QueueOp(20, protocol::Move, MoveAt(50.0f, 50.0f, 6.0f, 0.0f));
    Deliver();
    Step(2);
    protocol::OpStopMove stop;
    stop.set_x(53.0f);
    stop.set_y(54.0f);
    QueueOp(20, protocol::StopMove, stop);
    Deliver();
    if (other.GetVelocity() != glm::vec3(0.0f)) Step(1);  // the queue plays it by the next frame
    ASSERT_EQ(other.GetVelocity(), glm::vec3(0.0f)) << "the glide did not start";
    // A newer report arriving during the glide waits for it to end.
    QueueOp(20, protocol::Move, MoveAt(53.0f, 54.0f, 0.0f, 0.0f));
    const glm::vec3 target{53.0f, GroundY, 54.0f};
    EXPECT_FALSE(Near(other.GetTransform().Position(), target)) << "a stop is a glide, not a snap";
    int frames = 0;
    while (!Near(other.GetTransform().Position(), target, 1e-5f) && frames < 60) {
        Step(1);
        ++frames;
    }
    // The first of about six frames (0.1 s at 60 per second) played as the glide started.
    EXPECT_LE(frames, 6);
    EXPECT_GE(frames, 4);
    Step(10);
    EXPECT_TRUE(Near(other.GetTransform().Position(), target, 1e-5f));
    EXPECT_EQ(other.GetVelocity(), glm::vec3(0.0f));
}

TEST_F(MovementTest, MovesRelayedForTheLocalRoleAreStoredAndNeverApplied) {
    EnterIsland(10.0f, 30.0f);
    Role& role = Local();
    glm::vec3 start = role.GetTransform().Position();
    QueueOp(LocalId, protocol::Move, MoveAt(80.0f, 80.0f, 5.0f, 0.0f));
    Deliver();
    Step(3);
    protocol::OpStopMove stop;
    stop.set_x(90.0f);
    stop.set_y(90.0f);
    QueueOp(LocalId, protocol::StopMove, stop);
    Deliver();
    Step(20);
    EXPECT_TRUE(Near(role.GetTransform().Position(), start));
    EXPECT_EQ(role.GetVelocity(), glm::vec3(0.0f));
    EXPECT_TRUE(role.MoveComp()->Mailbox().HasNewData);
    EXPECT_TRUE(role.MoveComp()->Mailbox().HasStopPoint);
}

}  // namespace
}  // namespace sw::test
