// Thrown props against a loopback peer playing the server: a role's attack result throws the
// prop, it flies at its kind's speed a fixed height over the ground, and the server's
// FlyPropDestroy ends it with its effect (a spear's effect on the entity it hit, or on the
// ground, for 15 seconds). The props are the content's own (stone_spear: FlyPropSpear with the
// "spear_break" effect; wood_spear: a plain FlyProp without effect).
#include "app/driver/IslandWorldView.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/terrain/Heightmap.h"
#include "platform/world/ParticleSystem.h"
#include "platform/world/SkinnedMeshRenderer.h"
#include "platform/world/TerrainComponent.h"
#include "tests/island/IslandFixture.h"
#include "world/BaseEntity.h"
#include "world/FlyProp.h"
#include "world/FlyPropManager.h"
#include "world/FlyPropSpear.h"
#include "world/GameScene.h"

#include <glm/geometric.hpp>
#include <glm/gtc/epsilon.hpp>
#include <fstream>
#include <limits>

namespace sw::test {
namespace {

// Prop ids as the attack result names them; a flight's own id is a separate number chosen by each
// test.
constexpr int StoneSpear = 5;  // FlySpeed 20, effect "spear_break"
constexpr int WoodSpear = 16;  // FlySpeed 16, no effect
// The ground's slope in the flight test: the height rises this much per unit of x and of z.
constexpr float Slope = 0.25f;

// A flight here has two server messages: Throw starts it and End finishes it. Nothing in these
// tests ends a flight by collision; the hit and its target are what the server says.
class FlyPropTest : public IslandFixture {
protected:
    void SetUp() override {
        IslandFixture::SetUp();
        EnterIsland(10.0f, 80.0f);
    }

    FlyPropManager& Props() { return Scene().FlyPropMng(); }

    // The local role's attack result as the server relays it.
    void Throw(int prop, int flyPropId, float dx = 1.0f, float dz = 0.0f) {
        // The direction is a flat point whose y field holds world z. It need not have length 1:
        // the prop's own direction is scaled.
        protocol::OpAttackResp resp;
        resp.mutable_direction()->set_x(dx);
        resp.mutable_direction()->set_y(dz);
        resp.set_prop(prop);
        resp.set_flypropid(flyPropId);
        QueueOp(LocalId, protocol::OTAttack, resp);
        Deliver();
    }
    // Target 0 means the prop came down on the ground; any other value is the id of the entity it
    // hit.
    void End(int flyPropId, int target) {
        protocol::FlyPropDestroy end;
        end.set_id(flyPropId);
        end.set_target(target);
        SendEvent(protocol::EvtFlyPropDestroy, end);
    }
    // The spear effects present, as the registry lists them.
    std::vector<GameObject*> SpearEffects() {
        // The registry refers to the effects through handles, so one whose object is already gone
        // yields null and is left out.
        std::vector<GameObject*> out;
        for (const auto& stuck : Props().Effects())
            if (GameObject* o = stuck.Effect.Get()) out.push_back(o);
        return out;
    }
    // A destroyed prop can still be found until its pending removal is carried out. Leaving those
    // out lets a test count right after End, without another step.
    std::size_t LiveProps() {
        std::size_t n = 0;
        for (FlyProp* p : GetWorld().FindObjectsOfType<FlyProp>(true)) n += !p->GetGameObject().IsDestroyPending();
        return n;
    }
    // 129 samples one unit apart span 128 units, enough for a 20-unit flight from the role's
    // place. The height depends on i + j alone, so swapping rows and columns would give the same
    // ground.
    void SlopeTheGround() {
        constexpr int Side = 129;
        std::vector<float> heights;
        for (int j = 0; j < Side; ++j)
            for (int i = 0; i < Side; ++i) heights.push_back(Slope * static_cast<float>(i + j));
        auto map = Heightmap::FromSamples(Side, Side, 1.0f, heights);
        ASSERT_TRUE(map.has_value());
        GetWorld().FindObjectOfType<TerrainComponent>()->SetHeightmap(std::make_shared<const Heightmap>(*map));
    }
    // Must stay in line with the formula in SlopeTheGround. At x 10, z 80 it gives GroundY + 0.25
    // * 90, which is 22.5 above the base.
    static float Ground(float x, float z) { return GroundY + Slope * (x + z); }
};

TEST_F(FlyPropTest, APropFliesAtItsSpeedEightAboveTheGroundSampledAStepBehind) {
    SlopeTheGround();
    int id = 1;
    // Three frame lengths show that the speed does not depend on the frame rate: one second is 60
    // steps of 0.33 units, 30 of 0.67 or 20 of 1.
    for (double dt : {1.0 / 60.0, 1.0 / 30.0, 0.05}) {
        SCOPED_TRACE(dt);
        Throw(StoneSpear, id);
        FlyProp* prop = Props().Get(id);
        ASSERT_NE(prop, nullptr);
        EXPECT_TRUE(glm::all(glm::epsilonEqual(prop->Direction(), glm::vec3(1, 0, 0), 1e-6f)));
        EXPECT_NEAR(prop->GetTransform().EulerAngles().y, 90.0f, 1e-3f) << "it faces its direction";
        GetEngine().Step(dt);  // its first update
        // Rounds instead of truncating, since 1.0 / dt may fall just below a whole number and lose
        // a frame.
        const int frames = static_cast<int>(std::lround(1.0 / dt));
        glm::vec3 start = prop->GetTransform().Position();
        for (int f = 0; f < frames; ++f) {
            glm::vec3 before = prop->GetTransform().Position();
            GetEngine().Step(dt);
            glm::vec3 now = prop->GetTransform().Position();
            ASSERT_NEAR(now.x - before.x, 20.0 * dt, 1e-4);
            // The expected height uses the ground under the position before the step. At 60 frames
            // per second the ground rises 0.083 per step, far more than the tolerance, so the lag
            // is plain to see.
            ASSERT_NEAR(now.y, Ground(before.x, before.z) + FlyProp::offsetHeight, 1e-4f) << "frame " << f;
            ASSERT_NE(now.y, Ground(now.x, now.z) + FlyProp::offsetHeight) << "the height lags one step";
        }
        glm::vec3 end = prop->GetTransform().Position();
        EXPECT_NEAR(end.x - start.x, 20.0f, 1e-3f) << "20 units in one second";
        EXPECT_NEAR(end.z, start.z, 1e-5f);
        End(id, 0);
        ++id;
    }
}

TEST_F(FlyPropTest, ASpearOnTheGroundLeavesItsEffectThereFifteenSeconds) {
    Throw(StoneSpear, 3);
    Step(10);
    // Copied before End, because the prop can no longer be looked up afterwards.
    glm::vec3 flying = Props().Get(3)->GetTransform().Position();
    EXPECT_NEAR(flying.y, GroundY + FlyProp::offsetHeight, 1e-4f);
    End(3, 0);
    EXPECT_FALSE(Props().Exist(3));
    EXPECT_EQ(LiveProps(), 0u);
    auto effects = SpearEffects();
    ASSERT_EQ(effects.size(), 1u);
    Handle<GameObject> effect = effects[0]->GetHandle();
    glm::vec3 at = effect->GetTransform().Position();
    EXPECT_NEAR(at.y, GroundY, 1e-5f) << "on the ground, not at the flight height";
    // Only nearness is asked for, as the prop may fly a little further in the frame that delivers
    // its end.
    EXPECT_LT(glm::distance(glm::vec2(at.x, at.z), glm::vec2(flying.x, flying.z)), 1.0f);
    glm::vec3 euler = effect->GetTransform().EulerAngles();
    EXPECT_NEAR(euler.x, 45.0f, 1e-3f) << "pitched 45 degrees more than the spear";
    EXPECT_NEAR(euler.y, 90.0f, 1e-3f);
    EXPECT_EQ(effect->GetParent(), nullptr);
    ASSERT_EQ(Props().Effects().size(), 1u);
    EXPECT_EQ(Props().Effects()[0].Target, 0);
    // 898 frames are 14.97 s, just short of the limit; the two frames after them make it 900,
    // exactly 15 s.
    Step(60 * 15 - 2);
    EXPECT_TRUE(effect) << "still there just before 15 s";
    Step(2);
    EXPECT_FALSE(effect) << "gone at 15 s";
    EXPECT_TRUE(Props().Effects().empty());
}

TEST_F(FlyPropTest, ASpearOnACreatureSticksToItsMeshAndGoesWithIt) {
    Spawn({Entity(40, "boar", 30.0f, 80.0f, "野猪")});
    Step(1);
    GameObject& boar = Registered(40)->GetGameObject();
    Throw(StoneSpear, 3);
    // Twenty frames carry the spear about 6.7 units, well short of the boar some 20 away. The
    // effect must still land on the boar, because the server's target decides and not the spear's
    // position.
    Step(20);
    End(3, 40);
    auto effects = SpearEffects();
    ASSERT_EQ(effects.size(), 1u);
    Handle<GameObject> effect = effects[0]->GetHandle();
    EXPECT_EQ(effect->GetParent(), &boar);
    EXPECT_NEAR(effect->GetTransform().EulerAngles().x, 50.0f, 1e-3f) << "pitched 50 degrees more than the spear";
    // On the boar's skinned mesh: near one of its deformed vertices (the pose moves on a little).
    auto vertices = boar.GetComponentInChildren<SkinnedMeshRenderer>()->SnapshotVertices();
    float nearest = std::numeric_limits<float>::max();
    // Measures against the deformed vertices, since the animated pose can differ from the mesh at
    // rest; 0.3 leaves room for the pose moving on.
    for (glm::vec3 v : vertices) nearest = std::min(nearest, glm::distance(v, effect->GetTransform().Position()));
    EXPECT_LT(nearest, 0.3f);
    // It moves with the boar...
    glm::vec3 offset = effect->GetTransform().Position() - boar.GetTransform().Position();
    // Moves the boar directly. The unchanged offset then shows that the effect follows through its
    // parent.
    boar.GetTransform().SetPosition(boar.GetTransform().Position() + glm::vec3(5, 0, 0));
    EXPECT_TRUE(glm::all(glm::epsilonEqual(effect->GetTransform().Position() - boar.GetTransform().Position(), offset, 1e-4f)));
    // ...is listed as stuck on it...
    IslandWorldView view(GetWorld());
    auto listed = view.Effects();
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.back().Name, "spear_break");
    EXPECT_EQ(listed.back().AttachedTo, std::optional<int>(40));
    // ...and goes when the boar goes, before its 15 s.
    Spawn({}, {40});
    Step(1);
    EXPECT_FALSE(effect);
}

TEST_F(FlyPropTest, AFlightEndingWithoutAPlaceForItsEffectLeavesNone) {
    struct Case {
        int Prop;
        int Target;
        const char* What;
    };
    const Case cases[] = {
        {StoneSpear, 99, "a spear on an entity that is gone"},
        {StoneSpear, LocalId, "a spear on an entity without a skinned mesh"},
        {WoodSpear, 0, "a prop without an effect on the ground"},
        {WoodSpear, LocalId, "a prop without an effect on an entity"},
    };
    // Each case gets a new flight id, so none can be mistaken for a leftover of the one before.
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Throw(c.Prop, id);
        ASSERT_TRUE(Props().Exist(id));
        Step(3);
        End(id, c.Target);
        Step(1);
        EXPECT_FALSE(Props().Exist(id));
        EXPECT_EQ(LiveProps(), 0u);
        EXPECT_TRUE(SpearEffects().empty());
        // An effect may stand free in the world or hang below the entity it hit, so both places
        // are searched as well as the registry.
        EXPECT_EQ(GetWorld().Find("spear_break"), nullptr);
        EXPECT_EQ(Registered(LocalId)->GetGameObject().Find("spear_break"), nullptr);
        ++id;
    }
}

TEST_F(FlyPropTest, ASecondPropUnderALiveIdReplacesAndRemovesTheFirst) {
    Throw(WoodSpear, 3);
    FlyProp* first = Props().Get(3);
    ASSERT_NE(first, nullptr);
    Handle<GameObject> firstObject = first->GetGameObject().GetHandle();
    // Differs from the first in both prop and direction, so the type check below can tell which of
    // the two holds id 3.
    Throw(StoneSpear, 3, 0.0f, 1.0f);
    EXPECT_TRUE(logs.Contains("已经存在FlyProp ID3"));
    Step(1);
    EXPECT_FALSE(firstObject) << "the replaced prop does not fly on unreachable";
    ASSERT_NE(Props().Get(3), nullptr);
    EXPECT_EQ(Props().Get(3)->Cfg()->type(), StoneSpear);
    EXPECT_EQ(LiveProps(), 1u);
    // The id must still lead to the replacement, and ending it must leave neither of the two props
    // behind.
    End(3, 0);
    Step(1);
    EXPECT_EQ(LiveProps(), 0u);
}

TEST_F(FlyPropTest, UnknownFlightsAndPropsWithoutThrownTemplateChangeNothing) {
    // A count is compared because there is no text to look for: silence is the expected result.
    std::size_t lines = logs.Count();
    End(42, 0);
    EXPECT_EQ(logs.Count(), lines) << "an unknown flight is ignored without a log line";
    Throw(9, 4);  // wood: no thrown template
    EXPECT_TRUE(logs.Contains("找不到9的飞行道具"));
    Throw(9999, 5);  // no such prop
    EXPECT_TRUE(logs.Contains("找不到9999的飞行道具"));
    EXPECT_TRUE(Props().Props().empty());
    // An attack without a throw still names its prop, so the zero flight id alone must keep a prop
    // from being created.
    Throw(StoneSpear, 0);  // FlyPropID 0: nothing was thrown
    EXPECT_EQ(LiveProps(), 0u);
}

TEST_F(FlyPropTest, TheDriverSeesEachFlightWithItsPropAndDirection) {
    Throw(StoneSpear, 3, 0.0f, -2.0f);
    Step(1);
    IslandWorldView view(GetWorld());
    auto flights = view.FlyProps();
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].Id, 3);
    EXPECT_EQ(flights[0].Prop, StoneSpear);
    // The direction was sent as (0, -2), of length 2; dividing by it gives (0, 0, -1) in world
    // axes.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(flights[0].Direction, glm::vec3(0, 0, -1), 1e-6f))) << "scaled to length 1";
    EXPECT_NEAR(flights[0].Position.y, GroundY + FlyProp::offsetHeight, 1e-4f);
}

// A plain thrown prop whose kind has a destroy effect with a sound: the effect is played through
// its ParticleEffect, so the sound starts after its delay and the effect removes itself once its
// particles are done.
class PlainPropEffectTest : public FlyPropTest {
protected:
    void SetUp() override {
        FlyPropTest::SetUp();
        std::ofstream(assetCopy / "Props/Effect/test_burst.json") << R"({"name": "test_burst", "components": [
            {"type": "ParticleEffect", "soundList": [{"source": "", "delay": 0.2}]},
            {"type": "ParticleSystem", "duration": 0.5, "loop": false, "rate": 10},
            {"type": "AudioSource", "clip": "Sounds/get_prop"}]})";
        kind.set_type(77);
        kind.set_flyspeed(10.0f);
        kind.set_destroyeffect("test_burst");
    }
    // A flight of `kind` filed under `id`, as a throw would make it.
    void Launch(int id) {
        GameObject& object = GetWorld().CreateGameObject("test_prop");
        object.GetTransform().SetPosition({40.0f, GroundY + FlyProp::offsetHeight, 40.0f});
        FlyProp& fp = object.AddComponent<FlyProp>();
        fp.Init(id, {1.0f, 0.0f, 0.0f}, kind, Scene());
        Props().Add(fp);
    }
    std::size_t Heard(std::size_t since, const std::string& name) {
        std::size_t n = 0;
        for (const auto& record : AudioSystem::Of(GetEngine()).Sounds().Since(since)) n += record.Name == name;
        return n;
    }

    pbcfg::PropCfg kind;
};

TEST_F(PlainPropEffectTest, TheEndEffectPlaysItsSoundAndGoesWhenItsParticlesAreDone) {
    Launch(40);
    Step(2);
    const std::size_t since = AudioSystem::Of(GetEngine()).Sounds().Count();
    End(40, 0);
    Step(1);
    GameObject* effect = GetWorld().Find("test_burst");
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->GetComponent<ParticleSystem>()->IsPlaying());
    EXPECT_EQ(Heard(since, "get_prop"), 0u) << "the sound waits for its delay";
    Step(15);  // 0.25 s
    EXPECT_EQ(Heard(since, "get_prop"), 1u);
    EXPECT_NE(GetWorld().Find("test_burst"), nullptr);
    Step(20);  // past the particles' 0.5 s
    EXPECT_EQ(GetWorld().Find("test_burst"), nullptr) << "a non-looping effect removes itself";
}

// The driver's effects list every live effect object by its template's name: a form change's,
// a thrown prop's end effect as well as a spear's (with the entity it sticks to).
TEST_F(PlainPropEffectTest, TheDriverListsEveryLiveEffect) {
    protocol::ChangeForm form;
    form.set_entityid(LocalId);
    form.set_form(pbcomm::FormZombie);
    SendEvent(protocol::EvtChangeForm, form);
    Launch(41);
    Step(1);
    End(41, 0);
    Throw(StoneSpear, 42);
    Step(3);
    End(42, 0);
    Step(1);

    IslandWorldView view(GetWorld());
    std::map<std::string, WorldEffect> byName;
    for (const WorldEffect& e : view.Effects()) byName.emplace(e.Name, e);
    ASSERT_TRUE(byName.contains("to_zombie_form")) << "a form change's effect";
    EXPECT_NEAR(byName["to_zombie_form"].Position.x, 10.0f, 1e-3f);
    EXPECT_FALSE(byName["to_zombie_form"].AttachedTo.has_value());
    ASSERT_TRUE(byName.contains("test_burst")) << "a plain prop's end effect";
    EXPECT_NEAR(byName["test_burst"].Position.x, 40.0f, 1.0f);
    ASSERT_TRUE(byName.contains("spear_break")) << "a spear's effect, as before";
    EXPECT_EQ(view.Effects().size(), 3u) << "each effect once";

    Step(120);  // the form's effect (1.5 s) and the burst have removed themselves
    byName.clear();
    for (const WorldEffect& e : view.Effects()) byName.emplace(e.Name, e);
    EXPECT_FALSE(byName.contains("to_zombie_form"));
    EXPECT_FALSE(byName.contains("test_burst"));
    EXPECT_TRUE(byName.contains("spear_break"));
}

}  // namespace
}  // namespace sw::test
