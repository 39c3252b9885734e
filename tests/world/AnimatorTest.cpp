// Animators on data controllers: transitions on parameters, exit times, triggers consumed
// once, any-state transitions, behaviours entered once per entry and updated with normalized
// time, controller swaps, clip lengths from the model's clips, and the place in the frame.
#include "platform/world/Animator.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/world/AnimatorSystem.h"
#include "platform/world/WorldFacilities.h"
#include "tests/platform/EngineFixture.h"

namespace sw {
namespace {

using test::Journal;

// Clip lengths as the mesh assets would give them.
class FakeClips : public ClipLengths {
public:
    // Keyed by model and clip together, so two models may each have a "walk" of a different
    // length.
    std::map<std::pair<std::string, std::string>, float> Lengths;
    // An empty result means the model has no such clip; the controller swap reports that in the
    // log. The views are copied into strings because the map's keys are strings.
    std::optional<float> Length(std::string_view model, std::string_view clip) const override {
        auto it = Lengths.find({std::string(model), std::string(clip)});
        if (it == Lengths.end()) return std::nullopt;
        return it->second;
    }
};

// Behaviours are created by the system from a registered type name, so a test cannot hand them a
// journal. They reach the current test's journal through this pointer, which is null outside a
// fixture.
Journal* record = nullptr;

// Notes its hooks; "doneTime" from the asset, like the game's action-done behaviours.
class Recorder : public StateMachineBehaviour {
public:
    // Receives the behaviour's own JSON entry; the tag tells recorders on different states apart
    // in the shared journal.
    void Configure(const nlohmann::json& s) override { tag = s.value("tag", std::string("rec")); }
    // By the time this runs the animator already names the new state, so entering Hit is noted as
    // "hit.enter Hit".
    void OnStateEnter(Animator& a) override {
        entries++;
        if (record) record->push_back(tag + ".enter " + a.CurrentStateName());
    }
    void OnStateUpdate(Animator&, float t) override {
        // std::to_string writes six decimals; the first five characters turn 0.250000 into
        // "0.250".
        if (record) record->push_back(tag + ".update " + std::to_string(t).substr(0, 5));
    }
    // Runs while the old state is still current, so the note names the state being left.
    void OnStateExit(Animator& a) override {
        if (record) record->push_back(tag + ".exit " + a.CurrentStateName());
    }
    int entries = 0;

private:
    std::string tag;
};

// The shared controller for most tests. Walk is listed before Chop among the ways out of Idle,
// which decides when both conditions hold. Chop and Hit leave by exit time alone, and Death has no
// transition out. "Hit" is the name of a parameter and also of a state.
constexpr const char* RoleController = R"({
  "model": "Models/Role", "defaultState": "Idle",
  "parameters": [{"name": "IsMove", "type": "bool"}, {"name": "IsAttack", "type": "bool"},
                 {"name": "ActionType", "type": "int"}, {"name": "IsDead", "type": "trigger"},
                 {"name": "Hit", "type": "trigger"}],
  "states": [
    {"name": "Idle", "clip": "idle", "loop": true},
    {"name": "Walk", "clip": "walk", "loop": true, "speed": 2},
    {"name": "Chop", "clip": "chop", "behaviours": [{"type": "Recorder", "tag": "chop"}]},
    {"name": "Hit", "clip": "attack", "behaviours": [{"type": "Recorder", "tag": "hit"}]},
    {"name": "Death", "clip": "death"}],
  "transitions": [
    {"from": "Any", "to": "Death", "conditions": [{"parameter": "IsDead", "mode": "if"}]},
    {"from": "Any", "to": "Hit", "conditions": [{"parameter": "Hit"}]},
    {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "IsMove", "mode": "if"}]},
    {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "IsMove", "mode": "ifNot"}]},
    {"from": "Idle", "to": "Chop", "conditions": [{"parameter": "ActionType", "mode": "equals", "value": 2}]},
    {"from": "Chop", "to": "Idle", "hasExitTime": true, "exitTime": 1.0},
    {"from": "Hit", "to": "Idle", "hasExitTime": true, "exitTime": 1.0}]
})";

// Overlaps with the role controller in a way the swap test needs: IsMove is a bool in both,
// ActionType is an int there and a trigger here, and Hunger exists only here with a default of 5.
constexpr const char* ZombieController = R"({
  "model": "Models/Zombie", "defaultState": "Stand",
  "parameters": [{"name": "IsMove", "type": "bool"}, {"name": "ActionType", "type": "trigger"},
                 {"name": "Hunger", "type": "int", "default": 5}],
  "states": [{"name": "Stand", "clip": "idle", "loop": true}, {"name": "Shamble", "clip": "walk", "loop": true}],
  "transitions": [{"from": "Stand", "to": "Shamble", "conditions": [{"parameter": "IsMove"}]}]
})";

// Gives each test both controllers, known clip lengths and a fresh journal. Most tests call Tick
// by hand and never step the engine, so the time that passes is exactly what they ask for.
class AnimatorTest : public test::EngineTest {
protected:
    AnimatorTest() {
        record = &notes;
        WriteAsset("Anim/Role.json", RoleController);
        WriteAsset("Anim/Zombie.json", ZombieController);
        RegisterWorld(*engine);
        clips = std::make_shared<FakeClips>();
        // Lengths are chosen so that steps of 0.125 s divide them evenly; such fractions are exact
        // in binary, so tests can meet an exit time without rounding error.
        clips->Lengths = {{{"Models/Role", "idle"}, 1.0f},   {{"Models/Role", "walk"}, 0.5f},
                          {{"Models/Role", "chop"}, 2.0f},   {{"Models/Role", "attack"}, 1.0f},
                          {{"Models/Role", "death"}, 1.5f},  {{"Models/Zombie", "idle"}, 1.0f},
                          {{"Models/Zombie", "walk"}, 1.0f}};
        auto& system = AnimatorSystem::Of(*engine);
        // The fixture keeps its own reference to the same object, so a test can remove a clip
        // after the system has received it.
        system.SetClipLengths(clips);
        // The name must match the "type" used in the controller's behaviours and is registered
        // before a controller is set.
        system.RegisterBehaviour<Recorder>("Recorder");
    }
    // The journal is destroyed before the base class and its engine. Clearing the pointer keeps a
    // hook that runs during the engine's teardown from writing to a dead journal.
    ~AnimatorTest() override { record = nullptr; }

    // Sets the controller directly instead of through a template; the animator is in its default
    // state on return, before a first tick.
    Animator& Make(const char* controller = "Anim/Role") {
        GameObject& obj = engine->GetWorld().CreateGameObject("Role");
        auto& animator = obj.AddComponent<Animator>();
        EXPECT_TRUE(animator.SetController(controller));
        return animator;
    }

    std::shared_ptr<FakeClips> clips;
    Journal notes;
};

TEST_F(AnimatorTest, BoolAndIntParametersDriveTransitions) {
    Animator& a = Make();
    a.Tick(0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    a.SetBool("IsMove", true);
    a.Tick(0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Walk");
    // The tick that takes a transition does not also advance the new state, so its time starts at
    // 0.
    EXPECT_EQ(a.StateTime(), 0.0f);
    a.Tick(0.125f);
    // 0.125 s x 2 / 0.5 s = 0.5.
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.5f);  // speed 2 over a 0.5 s clip
    a.SetBool("IsMove", false);
    a.Tick(0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    // The condition asks for equality with 2, so 1 must not start the chop.
    a.SetInteger("ActionType", 1);
    a.Tick(0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    a.SetInteger("ActionType", 2);
    a.Tick(0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Chop");
    // Unlike a trigger, an int keeps its value after the transition it allowed.
    EXPECT_EQ(a.GetInteger("ActionType"), 2);
    EXPECT_FALSE(a.GetBool("IsMove"));
}

TEST_F(AnimatorTest, ExitTimeLeavesAfterTheClipHasPlayedOnce) {
    Animator& a = Make();
    a.SetInteger("ActionType", 2);
    a.Tick(0.125f);
    ASSERT_EQ(a.CurrentStateName(), "Chop");
    // Put back to 0 so that Idle does not meet the chop condition again; leaving Chop depends on
    // time only.
    a.SetInteger("ActionType", 0);
    // The chop clip lasts 2 s: 16 ticks of 0.125 s reach normalized time 1.
    for (int i = 1; i < 16; ++i) {
        a.Tick(0.125f);
        ASSERT_EQ(a.CurrentStateName(), "Chop") << "tick " << i;
    }
    // After 15 ticks the normalized time is 1.875 / 2 = 0.9375. This one brings it to exactly 1,
    // and the state is left within the same tick.
    a.Tick(0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, ATriggerIsConsumedByTheTransitionItFires) {
    Animator& a = Make();
    a.SetTrigger("Hit");
    a.SetTrigger("Hit");  // twice before a tick is still one trigger
    a.Tick(0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Hit");
    for (int i = 0; i < 8; ++i) a.Tick(0.125f);  // the 1 s attack clip ends
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    // A trigger that stayed set would enter Hit again during these ticks, and the count below
    // would be higher than 1.
    for (int i = 0; i < 20; ++i) a.Tick(0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "hit.enter Hit"), 1);
}

TEST_F(AnimatorTest, AnAnyStateTransitionDoesNotReenterItsOwnTarget) {
    Animator& a = Make();
    a.SetTrigger("IsDead");
    a.Tick(0.125f);
    ASSERT_EQ(a.CurrentStateName(), "Death");
    // The condition holds again while Death is current; taking it would set the state time back to
    // 0.
    a.SetTrigger("IsDead");
    for (int i = 0; i < 4; ++i) a.Tick(0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Death");
    // Four ticks of 0.125 s, counted from the entry without a break.
    EXPECT_FLOAT_EQ(a.StateTime(), 0.5f);  // not restarted
}

TEST_F(AnimatorTest, BehavioursAreEnteredOncePerEntryAndUpdatedWithNormalizedTime) {
    Animator& a = Make();
    // The second round shows that entering again repeats the whole sequence on the same animator.
    for (int round = 0; round < 2; ++round) {
        a.SetTrigger("Hit");
        a.Tick(0.25f);  // enters Hit at time 0
        a.Tick(0.25f);
        a.Tick(0.25f);
        a.Tick(0.25f);
        a.Tick(0.25f);  // normalized time 1: leaves
    }
    // Neither the entering tick nor the leaving tick sends an update, so there is no "0.000" and
    // no "1.000" here.
    const Journal once = {"hit.enter Hit", "hit.update 0.250", "hit.update 0.500", "hit.update 0.750",
                          "hit.exit Hit"};
    Journal twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(notes, twice);
}

TEST_F(AnimatorTest, EachAnimatorHasItsOwnBehaviours) {
    Animator& first = Make();
    Animator& second = Make();
    // Both animators use the same controller asset, but parameters and the current state belong to
    // each one: the second stays in Idle and writes nothing.
    first.SetInteger("ActionType", 2);
    first.Tick(0.1f);
    second.Tick(0.1f);
    EXPECT_EQ(notes, (Journal{"chop.enter Chop"}));
}

TEST_F(AnimatorTest, SwappingKeepsTheParametersBothControllersDeclare) {
    Animator& a = Make();
    a.SetBool("IsMove", true);
    // Both ways out of Idle now hold; the one to Walk is listed first and wins.
    a.SetInteger("ActionType", 2);
    a.Tick(0.125f);
    ASSERT_EQ(a.CurrentStateName(), "Walk");
    LogCapture log;
    ASSERT_TRUE(a.SetController("Anim/Zombie"));
    EXPECT_EQ(a.CurrentStateName(), "Stand");  // restarts in the new default state
    EXPECT_TRUE(a.GetBool("IsMove"));          // both declare it as a bool
    EXPECT_EQ(a.GetInteger("Hunger"), 5);      // only the zombie's: its default
    a.Tick(0.125f);
    // The kept IsMove is enough to leave Stand on the first tick after the swap.
    EXPECT_EQ(a.CurrentStateName(), "Shamble");
    ASSERT_TRUE(a.SetController("Anim/Role"));
    EXPECT_TRUE(a.GetBool("IsMove"));
    EXPECT_EQ(a.GetInteger("ActionType"), 0);  // a trigger in between: not kept
    const auto same = a.Controller();
    // Moves the animator on to Walk, so that a restart by the next call would show as Idle.
    a.Tick(0.125f);
    ASSERT_TRUE(a.SetController("Anim/Role"));  // the same controller changes nothing
    EXPECT_EQ(a.Controller(), same);
    EXPECT_EQ(a.CurrentStateName(), "Walk");
    // A failed load returns false and leaves the animator on the controller it had.
    EXPECT_FALSE(a.SetController("Anim/Missing"));
    EXPECT_TRUE(log.Contains("no controller at 'Anim/Missing'"));
    EXPECT_EQ(a.Controller(), same);
}

TEST_F(AnimatorTest, UnknownParametersAndWrongTypesAreLoggedAndIgnored) {
    Animator& a = Make();
    LogCapture log;
    a.SetBool("Nope", true);
    // These three calls cover an unknown name, an int written to a bool and a bool written to a
    // trigger. Each is logged and must leave the parameters as they were.
    a.SetInteger("IsMove", 3);
    a.SetBool("IsDead", true);
    // A read of the wrong type gives false and a read of an unknown name gives 0.
    EXPECT_FALSE(a.GetBool("ActionType"));
    EXPECT_EQ(a.GetInteger("Nope"), 0);
    EXPECT_TRUE(log.Contains("SetBool of unknown parameter 'Nope'"));
    EXPECT_TRUE(log.Contains("SetInteger of 'IsMove', a bool parameter"));
    EXPECT_TRUE(log.Contains("SetBool of 'IsDead', a trigger parameter"));
    // Had one of the refused writes gone through, this tick would have moved to Walk or Death.
    a.Tick(0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, ClipLengthsComeFromTheModelAndAMissingClipIsReported) {
    Animator& a = Make();
    // The default state already has its clip before the first tick.
    EXPECT_FLOAT_EQ(a.ClipLength(), 1.0f);
    a.SetBool("IsMove", true);
    // Only takes the transition; the walk starts at time 0 whatever the length of this step.
    a.Tick(0.1f);
    EXPECT_FLOAT_EQ(a.ClipLength(), 0.5f);
    for (int i = 0; i < 4; ++i) a.Tick(0.125f);  // 1 s at speed 2: two loops of the walk
    // 0.5 s of ticks at speed 2 is 1 s of clip time, twice the 0.5 s clip. Normalized time goes on
    // counting past 1 for a looping state, while ClipTime wraps back to 0.
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 2.0f);
    EXPECT_NEAR(a.ClipTime(), 0.0f, 1e-6f);

    // Removed before the swap, because the clips are checked when the controller is set: the
    // message names Shamble although that state has not been entered.
    clips->Lengths.erase({"Models/Zombie", "walk"});
    LogCapture log;
    a.SetController("Anim/Zombie");
    EXPECT_TRUE(log.Contains("controller 'Anim/Zombie' state 'Shamble': no clip 'walk' in model 'Models/Zombie'"));
}

TEST_F(AnimatorTest, ControllersThatDoNotHoldTogetherAreRefused) {
    // Each case breaks one rule, and Error is only a part of the expected message. Where a
    // transition is tested for its states, an exit time is given so that the rule about
    // transitions nothing can end is not what fails.
    struct Case {
        const char* Name;
        const char* Json;
        const char* Error;
    } cases[] = {
        {"no states", R"({"states": []})", "no states"},
        {"unknown target", R"({"states": [{"name": "A"}], "transitions": [{"to": "B", "hasExitTime": true}]})",
         "transition to unknown state 'B'"},
        {"unknown source", R"({"states": [{"name": "A"}], "transitions": [{"from": "C", "to": "A", "hasExitTime": true}]})",
         "transition from unknown state 'C'"},
        {"unknown parameter", R"({"states": [{"name": "A"}], "transitions": [{"to": "A", "conditions": [{"parameter": "P"}]}]})",
         "condition on unknown parameter 'P'"},
        {"int tested as bool",
         R"({"parameters": [{"name": "N", "type": "int"}], "states": [{"name": "A"}],
             "transitions": [{"to": "A", "conditions": [{"parameter": "N", "mode": "if"}]}]})",
         "condition mode does not fit the type of 'N'"},
        {"bad type", R"({"parameters": [{"name": "N", "type": "float"}], "states": [{"name": "A"}]})",
         "unknown parameter type 'float'"},
        {"duplicate state", R"({"states": [{"name": "A"}, {"name": "A"}]})", "state 'A' is declared twice"},
        {"missing default", R"({"defaultState": "Z", "states": [{"name": "A"}]})", "default state 'Z' does not exist"},
        {"nothing ends it", R"({"states": [{"name": "A"}], "transitions": [{"to": "A"}]})",
         "has neither conditions nor an exit time"},
        {"speed not a number", R"({"states": [{"name": "A", "speed": "fast"}]})", "'speed' is not a number"},
        {"not an object", R"([1, 2])", "not a JSON object"},
    };
    for (const Case& c : cases) {
        std::string error;
        // The JSON text itself must be well formed, since json::parse throws on a syntax error;
        // only the content is wrong here.
        EXPECT_FALSE(AnimatorController::Parse(nlohmann::json::parse(c.Json), "Anim/X", &error)) << c.Name;
        EXPECT_NE(error.find(c.Error), std::string::npos) << c.Name << ": " << error;
    }
}

// Writes IsMove in Update and reads the state in LateUpdate of the same frame.
class Mover : public Component {
public:
    std::string SeenInLateUpdate;

protected:
    // Expects an Animator on the same object and does not check for null, so it is added to an
    // object that already has one.
    void Update() override { GetComponent<Animator>()->SetBool("IsMove", true); }
    void LateUpdate() override { SeenInLateUpdate = GetComponent<Animator>()->CurrentStateName(); }
};

TEST_F(AnimatorTest, AnimatorsRunAfterUpdateAndBeforeLateUpdateOnTheFrameDelta) {
    WriteAsset("Templates/Role.json",
               R"({"name": "Role", "components": [{"type": "Animator", "controller": "Anim/Role"}]})");
    GameObject* role = engine->GetWorld().Instantiate("Templates/Role");
    ASSERT_TRUE(role);
    auto& mover = role->AddComponent<Mover>();
    // Within this one frame Update sets the bool, the animator takes the transition and LateUpdate
    // sees the result. The walk begins at time 0 here, despite the 0.25 s step.
    engine->Step(0.25);
    EXPECT_EQ(mover.SeenInLateUpdate, "Walk");
    engine->Step(0.125);
    // Only the second frame counts: 0.125 s x 2 / 0.5 s = 0.5.
    EXPECT_FLOAT_EQ(role->GetComponent<Animator>()->NormalizedTime(), 0.5f);
    // An inactive object's animator stands still.
    role->SetActive(false);
    engine->Step(0.125);
    // Still 0.5; had the animator run, another 0.125 s would have brought it to 1.
    EXPECT_FLOAT_EQ(role->GetComponent<Animator>()->NormalizedTime(), 0.5f);
}

// A behaviour that swaps the controller from inside its update, as a form change could.
class Swapper : public StateMachineBehaviour {
public:
    // The call replaces the states and behaviours the animator is in the middle of updating, so
    // the tick must stop using the old ones once this returns.
    void OnStateUpdate(Animator& a, float) override { a.SetController("Anim/Zombie"); }
};

TEST_F(AnimatorTest, ABehaviourThatSwapsTheControllerEndsThatTick) {
    // Registered before Make sets the controller that names this type.
    AnimatorSystem::Of(*engine).RegisterBehaviour<Swapper>("Swapper");
    WriteAsset("Anim/Swap.json", R"({"model": "Models/Role", "states": [{"name": "A", "clip": "idle", "loop": true,
        "behaviours": [{"type": "Swapper"}, {"type": "Recorder", "tag": "late"}]}]})");
    Animator& a = Make("Anim/Swap");
    a.Tick(0.1f);
    a.Tick(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "Stand");
    // There is no "late.exit A" either: a swap does not send the exit hook to the behaviours of
    // the state it drops.
    EXPECT_EQ(notes, (Journal{"late.enter A"}));  // the second behaviour's update never ran
}

// Removes its creature at once when the death clip is nearly done, as a dead-done behaviour may.
class Remover : public StateMachineBehaviour {
public:
    // After DestroyImmediate the animator is gone along with its object, so nothing below that
    // call may use a.
    void OnStateUpdate(Animator& a, float t) override {
        if (t < 0.9f) return;
        a.GetWorld().DestroyImmediate(&a.GetGameObject());
        calls++;  // this behaviour still exists after its object went
    }
    // A member of the behaviour, so counting after the destroy touches the behaviour's own memory
    // and needs it to be still alive.
    int calls = 0;
};

TEST_F(AnimatorTest, ABehaviourThatDestroysItsObjectAtOnceIsSafe) {
    AnimatorSystem::Of(*engine).RegisterBehaviour<Remover>("Remover");
    // The recorder is listed after the remover, so its missing update in the last frame shows that
    // the tick stopped there.
    WriteAsset("Anim/Dies.json", R"({"model": "Models/Role", "states": [{"name": "Death", "clip": "death",
        "behaviours": [{"type": "Remover"}, {"type": "Recorder", "tag": "after"}]}]})");
    WriteAsset("Templates/Creature.json",
               R"({"name": "Creature", "components": [{"type": "Animator", "controller": "Anim/Dies"}]})");
    GameObject* creature = engine->GetWorld().Instantiate("Templates/Creature");
    ASSERT_TRUE(creature);
    // Turns false once the object is destroyed, where the raw pointer would be left dangling.
    Handle<GameObject> handle(creature);
    HeadlessRunner runner(*engine);
    // 120 frames run well past the removal, so the world also has to keep stepping without the
    // creature.
    runner.Step(120);  // the 1.5 s death clip reaches 0.9 at 1.35 s
    EXPECT_FALSE(handle);
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "after.enter Death"), 1);
    // Updated in each frame until the one that removed it (about frame 81), not in that one.
    const auto updates =
        std::count_if(notes.begin(), notes.end(), [](const std::string& n) { return n.starts_with("after.update"); });
    // The tolerance of one frame covers rounding, as the summed frame times may reach 0.9 x 1.5 s
    // one frame earlier or later.
    EXPECT_NEAR(static_cast<double>(updates), 80.0, 1.0);
}

}  // namespace
}  // namespace sw
