// Creatures against a loopback peer playing the server: the six actions with their speeds,
// targets, sounds and animation parameters, the movement on the physics clock, death and the
// removal once the death has played. The creatures are the content's own (boar, rabbit: their
// templates, animator controllers and kinds of ai_cfg) on the fixture's flat ground.
#include "app/driver/IslandWorldView.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/world/Animator.h"
#include "platform/world/SkinnedMeshRenderer.h"
#include "tests/island/IslandFixture.h"
#include "world/AIEntity.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "world/Role.h"

#include <glm/geometric.hpp>
#include <glm/gtc/epsilon.hpp>

namespace sw::test {
namespace {

// The entity id SetUp gives the boar; the helpers below fall back on it when a test names no other
// creature.
constexpr int BoarId = 30;
// The boar's kind in ai_cfg.
constexpr float BoarWalk = 2.5f;
// Running hangs on equality with this value, not on a threshold: a chase sent at 6.5 runs, while
// 5.0 and 6.51 both walk.
constexpr float BoarRun = 6.5f;

// The wire point is flat, so world z travels in its y field: P(10, 30) means x 10, z 30. The
// height is never sent; the tests expect it to come from the ground.
pbcomm::Point P(float x, float z) {
    pbcomm::Point p;
    p.set_x(x);
    p.set_y(z);
    return p;
}

// Leaves y out, so a difference in height cannot lengthen the measured reach between a creature
// and its target.
float Flat(glm::vec3 a, glm::vec3 b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

// Each send helper ends in Deliver, so a test may check flags, position and sounds on the next
// line. Animator parameters and states are mostly checked after a further Step.
class CreatureTest : public IslandFixture {
protected:
    // The base fixture and the island must be up before the boar can be spawned. A fatal failure
    // here makes GoogleTest skip the test body, so the tests can use Boar() without checking it
    // first.
    void SetUp() override {
        IslandFixture::SetUp();
        EnterIsland(10.0f, 80.0f);
        Spawn({Entity(BoarId, "boar", 10.0f, 30.0f, "野猪")});
        Step(1);
        ASSERT_NE(Boar(), nullptr);
    }

    // Looks the creature up afresh on every call, so after a removal it gives null or the new
    // creature under the same id instead of a stale pointer.
    AIEntity* Boar() { return Scene().EntityMng().Get<AIEntity>(BoarId); }
    // Dereferences both the entity and its Animator unchecked: call it only while the id is
    // registered. The same holds for At().
    Animator& Anim(int id = BoarId) { return *Registered(id)->GetComponent<Animator>(); }
    glm::vec3 At(int id = BoarId) { return Registered(id)->GetTransform().Position(); }

    // The payload goes into the envelope as plain bytes, which lets a test send data that does not
    // match the action type or does not parse at all.
    void Send(protocol::EAIAction type, const std::string& data, int creature = BoarId) {
        protocol::AIAction action;
        action.set_type(type);
        action.set_entityid(creature);
        action.set_data(data);
        Reply(protocol::AIActionMsg, action);
        Deliver();
    }
    // For a std::string argument the overload above wins, since a non-template is preferred on an
    // equal match. A bare string literal would land here and fail to compile, so raw payloads are
    // built as std::string.
    template <class Message>
    void Send(protocol::EAIAction type, const Message& data, int creature = BoarId) {
        Send(type, data.SerializeAsString(), creature);
    }
    // The creature is first put at `from` and then follows the entity with id `target`; the speed
    // is the server's and need not be one of the kind's own.
    void Chase(int target, float speed, pbcomm::Point from, int creature = BoarId) {
        protocol::AIChase chase;
        chase.set_target(target);
        chase.set_speed(speed);
        *chase.mutable_curpos() = from;
        Send(protocol::Chase, chase, creature);
    }
    // Serves both Wander and RunAway. With `from` equal to `to` it places the creature without
    // giving it any way to go.
    void Wander(protocol::EAIAction type, pbcomm::Point from, pbcomm::Point to, int creature = BoarId) {
        protocol::AIWander wander;  // the same fields as AIRunAway
        *wander.mutable_curpos() = from;
        *wander.mutable_target() = to;
        Send(type, wander, creature);
    }
    // Names of the sounds started since `since`, with their positions.
    std::vector<SoundRecord> SoundsSince(std::size_t since) { return AudioSystem::Of(GetEngine()).Sounds().Since(since); }
    // Used as a bookmark: read it before an action and pass it to SoundsSince to get just what
    // that action started.
    std::size_t SoundCount() { return AudioSystem::Of(GetEngine()).Sounds().Count(); }
};

// No action has been sent yet, so the walk speed seen here comes from the kind found by the name,
// not from the server.
TEST_F(CreatureTest, ACreatureStandsOnTheGroundWithAGreenLabelAndItsKindsWalkSpeed) {
    AIEntity* boar = Boar();
    EXPECT_TRUE(glm::all(glm::epsilonEqual(At(), glm::vec3(10.0f, GroundY, 30.0f), 1e-4f)));
    EXPECT_EQ(boar->Cfg().name(), "野猪");
    EXPECT_FLOAT_EQ(boar->Speed(), BoarWalk);
    EXPECT_FALSE(boar->IsMove());
    EXPECT_EQ(Anim().CurrentStateName(), "Idle");
}

TEST_F(CreatureTest, AChaseRunsOnlyAtTheKindsRunSpeed) {
    struct Case {
        float Speed;
        bool Run;
        const char* State;
    };
    // The target stands 50 units off, and three frames at 6.5 per second cover about 0.33 units,
    // so no case can end by arriving before its checks.
    for (const Case& c : {Case{BoarRun, true, "Run"}, Case{5.0f, false, "Walk"}, Case{BoarRun + 0.01f, false, "Walk"}}) {
        SCOPED_TRACE(c.Speed);
        Spawn({Entity(20, "role", 60.0f, 30.0f)});
        Chase(20, c.Speed, P(10.0f, 30.0f));
        Step(3);
        EXPECT_TRUE(Anim().GetBool("IsMove"));
        EXPECT_EQ(Anim().GetBool("IsRun"), c.Run);
        EXPECT_EQ(Anim().CurrentStateName(), c.State);
        EXPECT_FLOAT_EQ(Boar()->Speed(), c.Speed);
        // Taking the target away ends this chase, and the next case can register id 20 again.
        Spawn({}, {20});
        Step(1);
    }
}

TEST_F(CreatureTest, AChaseStopsWithinFiveOfTheTargetAndStaysWhenTheTargetMovesOn) {
    Spawn({Entity(20, "role", 30.0f, 30.0f)});
    Chase(20, BoarRun, P(10.0f, 30.0f));
    // The boar has 20 - 5 = 15 units to run, about 2.3 s at 6.5 per second; the 600 frames are a
    // limit of 10 s against a chase that never ends.
    ASSERT_TRUE(StepUntil([&] { return !Boar()->IsMove(); }, 600));
    float distance = Flat(At(), At(20));
    EXPECT_LE(distance, AIEntity::ChaseDistance);
    // One physics step of 0.02 s covers 0.13 units, so stopping at the first step within reach
    // leaves the distance between 4.87 and 5.
    EXPECT_GT(distance, AIEntity::ChaseDistance - BoarRun * 0.02f - 1e-4f) << "it stops at the first step within reach";
    EXPECT_NEAR(At().y, GroundY, 1e-4f);
    glm::vec3 stopped = At();
    // The target is now about 25 units away, far out of reach, so a chase that was merely paused
    // would start again during the next second.
    Registered(20)->GetTransform().SetPosition({50.0f, GroundY, 30.0f});
    Step(60);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(At(), stopped, 1e-5f))) << "no new chase without a new action";
    EXPECT_FALSE(Anim().GetBool("IsMove"));
}

TEST_F(CreatureTest, AChaseWhoseTargetLeavesOrIsMissingStops) {
    // The target leaves during the chase.
    Spawn({Entity(20, "role", 60.0f, 30.0f)});
    Chase(20, BoarRun, P(10.0f, 30.0f));
    Step(10);
    ASSERT_TRUE(Boar()->IsMove());
    // Removes the target in mid-chase. The frames that follow must both clear the target and end
    // the move, or the boar would go on towards an entity that no longer exists.
    Spawn({}, {20});
    Step(2);
    EXPECT_FALSE(Boar()->IsMove());
    EXPECT_EQ(Boar()->TargetEntity(), nullptr);
    glm::vec3 stopped = At();
    Step(20);
    EXPECT_EQ(At(), stopped);
    // A target that was never registered: snapped, then still.
    Chase(77, BoarRun, P(12.0f, 31.0f));
    Step(2);
    EXPECT_FALSE(Boar()->IsMove());
    // The point differs from where the boar stood, so this shows that the server's position is
    // applied even when the target cannot be found.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(At(), glm::vec3(12.0f, GroundY, 31.0f), 1e-4f)));
}

TEST_F(CreatureTest, IdleSlidesToThePointAtTwiceTheSpeedAndStopsWithinATenth) {
    // Idle carries a bare point as its payload, without the message around it that a wander or
    // chase has. That point is the goal of the slide, not a place to snap to.
    Send(protocol::Idle, P(13.0f, 30.0f));
    AIEntity* boar = Boar();
    EXPECT_TRUE(boar->IsQuickMove());
    EXPECT_TRUE(Anim().GetBool("IsIdle"));
    double start = GetEngine().GetTime().TimeSinceStart();
    Step(1);
    // During the slide IsIdle and IsMove are both set; after it IsIdle alone remains, which lets
    // the animator settle in Idle.
    EXPECT_TRUE(Anim().GetBool("IsMove")) << "the slide shows the move animation";
    ASSERT_TRUE(StepUntil([&] { return !boar->IsMove(); }, 600));
    double took = GetEngine().GetTime().TimeSinceStart() - start;
    // 3 units at 2 x 2.5 per second: 0.6 s, give or take a frame and a fixed step (the slide
    // moves on fixed steps, whose phase against the frames depends on how many frames the
    // log-in took on the wall clock).
    EXPECT_NEAR(took, 3.0f / (2.0f * BoarWalk), 1.0 / 60.0 + GetEngine().GetTime().FixedDeltaTime() + 1e-6);
    // The slide may end anywhere within the arrival distance, so the tolerance is wider here than
    // for a wander, which lands on its target.
    EXPECT_LE(glm::distance(At(), glm::vec3(13.0f, GroundY, 30.0f)), AIEntity::ArriveDistance);
    // The move flag falls during a step, so one more frame is given for the animator to follow it.
    Step(1);
    EXPECT_FALSE(Anim().GetBool("IsMove"));
    EXPECT_TRUE(Anim().GetBool("IsIdle"));
    EXPECT_EQ(Anim().CurrentStateName(), "Idle");
}

TEST_F(CreatureTest, AnActionDuringAQuickMoveLetsTheSlideFinish) {
    struct Case {
        protocol::EAIAction Type;
        int ActionType;
        const char* State;
    };
    for (const Case& c : {Case{protocol::Attack, 1, "Attack"}, Case{protocol::ReadyToAttack, 2, "Ready"}}) {
        SCOPED_TRACE(c.ActionType);
        // The case before left the boar near x 13, where the next slide would have no distance to
        // cover. This wander with equal ends brings it back to x 10.
        Wander(protocol::Wander, P(10.0f, 30.0f), P(10.0f, 30.0f));
        Send(protocol::Idle, P(13.0f, 30.0f));
        // Five frames at 5 units per second cover about 0.4 of the 3 units, so the action arrives
        // well inside the slide.
        Step(5);
        // Data the client must not read: it does not even parse.
        Send(c.Type, std::string("\xff\xff\xff", 3));
        EXPECT_TRUE(Boar()->IsQuickMove());
        EXPECT_TRUE(Anim().GetBool("IsAction"));
        EXPECT_EQ(Anim().GetInteger("ActionType"), c.ActionType);
        EXPECT_FALSE(Anim().GetBool("IsIdle"));
        ASSERT_TRUE(StepUntil([&] { return !Boar()->IsMove(); }, 600));
        EXPECT_LE(glm::distance(At(), glm::vec3(13.0f, GroundY, 30.0f)), AIEntity::ArriveDistance);
        // If either action had tried to read its data, the broken bytes would have left this line
        // in the log.
        EXPECT_FALSE(logs.Contains("payload does not parse"));
    }
}

TEST_F(CreatureTest, TheActionStatePlaysUntilItsDoneTimeThenReturnsToIdle) {
    Send(protocol::Attack, std::string());
    Step(1);
    ASSERT_EQ(Anim().CurrentStateName(), "Attack");
    ASSERT_TRUE(StepUntil([&] { return !Anim().GetBool("IsAction"); }, 600));
    // Read in the frame that cleared IsAction, while the time still belongs to the Attack state;
    // the step below moves the animator on to Idle.
    EXPECT_GE(Anim().NormalizedTime(), 0.9f);
    Step(1);
    EXPECT_EQ(Anim().CurrentStateName(), "Idle");
}

TEST_F(CreatureTest, EachActionPlaysItsKindsSoundWhereTheCreatureStood) {
    struct Case {
        protocol::EAIAction Type;
        const char* Sound;  // "" for none
    };
    const Case cases[] = {
        {protocol::Idle, ""},       {protocol::Wander, ""},        {protocol::Chase, "BoarGrunt"},
        {protocol::Attack, "BoarCharge"}, {protocol::RunAway, "BoarSqueal"}, {protocol::ReadyToAttack, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        // Each case starts from rest: a creature still walking from the case before would move
        // on in the fixed steps of the frame that delivers the next action.
        Send(protocol::Idle, P(At().x, At().z));
        ASSERT_TRUE(StepUntil([&] { return !Boar()->IsMove(); }, 600));
        glm::vec3 stood = At();
        // Taken once the boar is at rest, so the Idle sent to get it there does not count towards
        // the case.
        std::size_t before = SoundCount();
        protocol::AIWander moves;
        *moves.mutable_curpos() = P(stood.x + 1.0f, 30.0f);
        *moves.mutable_target() = P(stood.x + 1.0f, 30.0f);
        protocol::AIChase chase;
        *chase.mutable_curpos() = P(stood.x + 1.0f, 30.0f);
        chase.set_speed(BoarWalk);
        // Chase and Idle need their own message types. The other four share the wander message,
        // which Attack and ReadyToAttack do not read.
        if (c.Type == protocol::Chase)
            Send(c.Type, chase);
        else if (c.Type == protocol::Idle)
            Send(c.Type, P(stood.x, stood.z));
        else
            Send(c.Type, moves);
        auto sounds = SoundsSince(before);
        // The first character of an empty literal is its terminating zero, so this picks out the
        // kinds of action without a sound.
        if (*c.Sound == 0) {
            EXPECT_TRUE(sounds.empty());
            continue;
        }
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].Name, c.Sound);
        ASSERT_TRUE(sounds[0].Position.has_value());
        // The action moves the boar one unit along x. A sound started after that move would be a
        // whole unit away, far beyond the tolerance.
        EXPECT_TRUE(glm::all(glm::epsilonEqual(*sounds[0].Position, stood, 1e-4f))) << "before the snap";
    }
    // A kind without that sound plays nothing.
    Spawn({Entity(31, "rabbit", 20.0f, 30.0f, "兔子")});
    std::size_t before = SoundCount();
    Send(protocol::Attack, std::string(), 31);
    EXPECT_TRUE(SoundsSince(before).empty());
}

TEST_F(CreatureTest, AWanderEndsAtItsTargetOnTheGroundAndRunAwayRuns) {
    struct Case {
        protocol::EAIAction Type;
        float Speed;
        bool Run;
    };
    for (const Case& c : {Case{protocol::Wander, BoarWalk, false}, Case{protocol::RunAway, BoarRun, true}}) {
        SCOPED_TRACE(c.Type);
        // Both cases begin with the snap to z 30, so the second covers the same 6 units although
        // the first ended at z 36.
        Wander(c.Type, P(10.0f, 30.0f), P(10.0f, 36.0f));
        EXPECT_FLOAT_EQ(Boar()->Speed(), c.Speed);
        Step(2);
        EXPECT_EQ(Anim().GetBool("IsRun"), c.Run);
        // The clock starts two frames into the move, so the time measured for the 2.4 s walk or
        // the 0.92 s run comes out short by that much; the tolerance allows for it.
        double start = GetEngine().GetTime().TimeSinceStart();
        ASSERT_TRUE(StepUntil([&] { return !Boar()->IsMove(); }, 600)) << "the move ends at the target";
        // Within a physics step and a frame or two of the exact time (steps and frames do not align).
        EXPECT_NEAR(GetEngine().GetTime().TimeSinceStart() - start, 6.0f / c.Speed, 0.02 + 2.0 / 60.0);
        EXPECT_TRUE(glm::all(glm::epsilonEqual(At(), glm::vec3(10.0f, GroundY, 36.0f), 1e-4f)));
        Step(2);
        EXPECT_FALSE(Anim().GetBool("IsMove"));
        EXPECT_EQ(Anim().CurrentStateName(), "Idle");
    }
}

TEST_F(CreatureTest, AnActionAfterDeathSnapsAndSoundsButTheCreatureNoLongerMoves) {
    protocol::EntityDead dead;
    dead.set_entityid(BoarId);
    SendEvent(protocol::Evt_EntityDead, dead);
    AIEntity* boar = Boar();
    ASSERT_NE(boar, nullptr);
    EXPECT_TRUE(boar->IsDead);
    EXPECT_EQ(boar->uiTop.Get(), nullptr) << "the label goes with the death";
    std::size_t before = SoundCount();
    Wander(protocol::RunAway, P(20.0f, 30.0f), P(40.0f, 30.0f));
    // The boar is put at the start of the run, x 20. With x 40 as its goal, any later movement
    // would show.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(At(), glm::vec3(20.0f, GroundY, 30.0f), 1e-4f)));
    auto sounds = SoundsSince(before);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].Name, "BoarSqueal");
    // A handle turns false once its object is destroyed, so it can be tested later without
    // touching freed memory.
    Handle<GameObject> body = Registered(BoarId)->GetGameObject().GetHandle();
    Step(5);
    ASSERT_TRUE(body) << "the death is still playing";
    EXPECT_TRUE(glm::all(glm::epsilonEqual(body->GetTransform().Position(), glm::vec3(20.0f, GroundY, 30.0f), 1e-5f)));
}

TEST_F(CreatureTest, ADeadCreatureLeavesTheRegistryOnceItsDeathHasPlayedNineTenths) {
    protocol::EntityDead dead;
    dead.set_entityid(BoarId);
    SendEvent(protocol::Evt_EntityDead, dead);
    Handle<GameObject> object = Registered(BoarId)->GetGameObject().GetHandle();
    bool sawDeath = false;
    // The loop condition checks the registration before each pass, which is what makes Anim()
    // usable inside. 600 frames bound the wait if the creature is never removed.
    for (int frame = 0; frame < 600 && Registered(BoarId); ++frame) {
        Animator& anim = Anim();
        if (anim.CurrentStateName() == "Death") {
            sawDeath = true;
            EXPECT_LT(anim.NormalizedTime(), 0.9f) << "still registered past the done time";
        }
        Step(1);
    }
    // Without this, a creature removed at once, with no death animation, would pass the checks
    // that follow.
    EXPECT_TRUE(sawDeath);
    EXPECT_EQ(Registered(BoarId), nullptr);
    EXPECT_FALSE(object) << "its object goes with it";
    // The id can come back as a new creature, which stays.
    Spawn({Entity(BoarId, "boar", 15.0f, 30.0f, "野猪")});
    // Two seconds give a removal left over from the first death time to strike the new creature
    // under the same id.
    Step(120);
    ASSERT_NE(Boar(), nullptr);
    EXPECT_FALSE(Boar()->IsDead);
}

TEST_F(CreatureTest, AnActionTypeWithoutHandlerIsLoggedAndChangesNothing) {
    // Ten units at 2.5 per second take 4 s, so this wander is still under way when the unknown
    // types arrive and any change to it can be seen.
    Wander(protocol::Wander, P(10.0f, 30.0f), P(10.0f, 40.0f));
    struct Case {
        protocol::EAIAction Type;
        const char* Line;
    };
    // NoneAction is logged by its name; the value 9 has none, so the number itself appears.
    for (const Case& c : {Case{protocol::NoneAction, "cant find action type NoneAction"},
                          Case{static_cast<protocol::EAIAction>(9), "cant find action type 9"}}) {
        SCOPED_TRACE(c.Line);
        // The point is valid and lies away from the wander's path, so a handler that used it would
        // alter the target checked below.
        Send(c.Type, P(50.0f, 50.0f));
        EXPECT_TRUE(logs.Contains(c.Line));
        EXPECT_EQ(Boar()->CurAction(), protocol::Wander);
        EXPECT_TRUE(Boar()->IsMove());
        EXPECT_FLOAT_EQ(Boar()->TargetPos().z, 40.0f);
    }
}

TEST_F(CreatureTest, ADamagedPayloadFailsThatActionAlone) {
    Send(protocol::Wander, std::string("\x0a\xff", 2));
    EXPECT_TRUE(logs.Contains("payload does not parse"));
    EXPECT_EQ(Boar()->CurAction(), protocol::Wander) << "the type is taken before the data is read";
    EXPECT_FALSE(Boar()->IsMove());
    EXPECT_TRUE(glm::all(glm::epsilonEqual(At(), glm::vec3(10.0f, GroundY, 30.0f), 1e-4f)));
    // A sound action of the same type must work straight after the failed one: the failure leaves
    // nothing behind that blocks the creature.
    Wander(protocol::Wander, P(10.0f, 30.0f), P(10.0f, 32.0f));
    EXPECT_TRUE(Boar()->IsMove());
}

TEST_F(CreatureTest, AKindWithoutConfigurationMovesAtTheFirstKindsSpeeds) {
    Spawn({Entity(32, "boar", 10.0f, 50.0f, "无名兽")});
    Step(1);
    auto* stranger = Scene().EntityMng().Get<AIEntity>(32);
    ASSERT_NE(stranger, nullptr);
    EXPECT_TRUE(logs.Contains("no creature kind 无名兽 for entity 32: it moves at the speeds of 兔子"));
    // The rabbit's 2 and 7 differ from the boar's 2.5 and 6.5, so these checks show that the
    // \"boar\" template does not decide the speeds.
    EXPECT_FLOAT_EQ(stranger->Speed(), 2.0f);
    Wander(protocol::RunAway, P(10.0f, 50.0f), P(10.0f, 57.0f), 32);
    EXPECT_FLOAT_EQ(stranger->Speed(), 7.0f);
    EXPECT_TRUE(stranger->IsRun());
    ASSERT_TRUE(StepUntil([&] { return !stranger->IsMove(); }, 600));
    EXPECT_TRUE(glm::all(glm::epsilonEqual(stranger->GetTransform().Position(), glm::vec3(10.0f, GroundY, 57.0f), 1e-4f)));
    EXPECT_TRUE(SoundsSince(0).empty() || SoundsSince(0).back().Name != "RabbitSqueak") << "no borrowed sounds";
}

TEST_F(CreatureTest, TheDriverSeesTheCreaturesAnimationParametersAndState) {
    IslandWorldView view(GetWorld());
    // Reads the view again on each call and returns a copy, so `seen` is a snapshot. The lambda
    // returns a value, which rules out ASSERT; a missing boar is reported and an empty entity is
    // returned.
    auto boarIn = [&] {
        for (const WorldEntity& e : view.Entities())
            if (e.Id == BoarId) return e;
        ADD_FAILURE() << "no boar in the view";
        return WorldEntity{};
    };
    Spawn({Entity(20, "role", 60.0f, 30.0f)});
    Chase(20, BoarRun, P(10.0f, 30.0f));
    Step(3);
    WorldEntity seen = boarIn();
    EXPECT_FALSE(seen.IsRole);
    EXPECT_EQ(seen.Name, "野猪");
    EXPECT_FLOAT_EQ(seen.Speed, BoarRun);
    EXPECT_TRUE(seen.Anim.IsMove);
    EXPECT_TRUE(seen.Anim.IsRun);
    EXPECT_FALSE(seen.Anim.IsIdle);
    EXPECT_EQ(seen.Anim.State, "Run");
    EXPECT_EQ(seen.Label.Color, glm::vec4(0, 1, 0, 1)) << "a creature's name is green";
    Send(protocol::ReadyToAttack, std::string());
    Step(1);
    seen = boarIn();
    // ReadyToAttack ends the chase at once, unlike during a quick move, where the slide is allowed
    // to finish.
    EXPECT_FALSE(seen.Anim.IsMove);
    EXPECT_TRUE(seen.Anim.IsAction);
    EXPECT_EQ(seen.Anim.ActionType, 2);
    EXPECT_EQ(seen.Anim.State, "Ready");
}

// A hit shows: the target of a role's attack flashes, and so does the one a creature attacks
// (the one it chases), each for a moment only, and nobody else. (The fixture's role and wolf
// carry no model, so a deer stands for the one chased.)
TEST_F(CreatureTest, AHitFlashesTheOneHitForAMoment) {
    auto flash = [this](int id) {
        auto* mesh = Registered(id)->GetComponentInChildren<SkinnedMeshRenderer>();
        return mesh ? mesh->FlashAmount(GetEngine().GetTime().TimeSinceStart()) : -1.0f;
    };
    constexpr int Other = 31;
    Spawn({Entity(Other, "deer", 12.0f, 30.0f, "鹿")});
    Step(1);
    ASSERT_GE(flash(BoarId), 0.0f) << "the boar has a skinned mesh";
    ASSERT_GE(flash(Other), 0.0f) << "so has the deer";
    EXPECT_EQ(flash(BoarId), 0.0f);

    protocol::OpAttackResp hit;
    hit.mutable_direction()->set_x(0.0f);
    hit.mutable_direction()->set_y(-1.0f);
    hit.set_target(BoarId);
    QueueOp(LocalId, protocol::OTAttack, hit);
    Deliver();
    EXPECT_GT(flash(BoarId), 0.5f) << "the boar, hit by the role, flashes";
    EXPECT_EQ(flash(Other), 0.0f) << "nobody else";
    Step(20);  // a third of a second
    EXPECT_EQ(flash(BoarId), 0.0f) << "over after a moment";

    Chase(Other, BoarRun, P(10.0f, 30.0f));
    Send(protocol::Attack, std::string());
    EXPECT_GT(flash(Other), 0.5f) << "the one the boar chased and attacked flashes";
    EXPECT_EQ(flash(BoarId), 0.0f);
}

}  // namespace
}  // namespace sw::test
