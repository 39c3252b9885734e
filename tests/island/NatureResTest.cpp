// Nature resources in the island scene: ids from names, emptying and growing back with the
// emptied-wood effect, dynamic resources waiting for their source entity, the sliding volume,
// and which resource the local role stands at.
#include "config/Global.h"
#include "platform/core/GameObject.h"
#include "platform/world/SphereTrigger.h"
#include "tests/island/IslandFixture.h"
#include "world/BaseRes.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "world/NatureManager.h"
#include "world/Role.h"

#include <glm/gtc/epsilon.hpp>

namespace sw::test {
namespace {

constexpr float Eps = 1e-3f;
bool Near(glm::vec3 a, glm::vec3 b) { return glm::all(glm::epsilonEqual(a, b, Eps)); }

protocol::NatureResDynamic Meat(int id, float x, float z, int from) {
    protocol::NatureResDynamic res;
    res.set_id(id);
    res.set_resname("rabbit_meat");
    res.mutable_pos()->set_x(x);
    // The resource's ground position uses the protocol's y for the world's z, as entity positions
    // do.
    res.mutable_pos()->set_y(z);
    res.set_fromentityid(from);
    return res;
}

class NatureResTest : public IslandFixture {
protected:
    NatureManager& Nature() { return Scene().NatureMng(); }
    // False both for an id that is not registered and for a resource that is registered but
    // switched off, so tests that care about the difference check GetRes as well.
    bool Shown(int id) { return Nature().GetRes(id) && Nature().GetRes(id)->GetGameObject().ActiveSelf(); }
    std::size_t WoodEffects() {
        std::size_t n = 0;
        // An object marked for destruction can still be listed among the roots until the frame
        // ends, so it is left out of the count.
        for (GameObject* root : GetWorld().RootObjects())
            if (root->GetName() == "wood" && !root->IsDestroyPending()) ++n;
        return n;
    }
    void Empty(std::vector<int> ids) {
        protocol::NatureResEmpty empty;
        for (int id : ids) empty.add_list(id);
        SendEvent(protocol::EvtNatureResEmpty, empty);
    }
    void Grow(std::vector<int> ids) {
        protocol::NatureStaticResMade made;
        for (int id : ids) made.add_list(id);
        SendEvent(protocol::EvtNatureStaticResMade, made);
    }
    // A resource object with a volume, as the island places them.
    BaseRes& Place(const std::string& name, glm::vec3 at, float radius) {
        // The name has to be set before BaseRes is added, because the component takes its id from
        // it.
        GameObject& object = GetWorld().CreateGameObject(name);
        object.GetTransform().SetPosition(at);
        BaseRes& res = object.AddComponent<BaseRes>();
        object.AddComponent<SphereTrigger>().SetRadius(radius);
        return res;
    }
    void MoveRole(Role& role, float x, float z) {
        // The position goes through the role's own terrain lookup, so the role lands at its usual
        // height over the ground and not at y = 0.
        role.GetTransform().SetPosition(role.GetTerrainPosition({x, 0.0f, z}));
        Step(4);  // several fixed steps
    }
    int CurResId() { return Scene().LocalRole()->CurRes().ResID; }
};

// The name is split at the dashes and the whole second piece must be a number: "a-5-b" gives 5,
// while "rock-12x" gives 0 and an error line, not 12.
TEST_F(NatureResTest, IdsComeFromTheSecondPieceOfTheObjectName) {
    EnterIsland();
    struct Case {
        std::string name;
        int id;
        bool logged;
    };
    for (const Case& c : {Case{"tree-17", 17, false}, Case{"a-5-b", 5, false}, Case{"rock", 0, true},
                          Case{"rock-x", 0, true}, Case{"rock-", 0, true}, Case{"rock-12x", 0, true}}) {
        // Without this, the line logged for "rock-x" would also satisfy the search for "rock-",
        // since one text contains the other.
        logs.Clear();
        GameObject& object = GetWorld().CreateGameObject(c.name);
        BaseRes& res = object.AddComponent<BaseRes>();
        // Read without stepping a frame, so the id must be known as soon as the component is
        // added.
        EXPECT_EQ(res.ResID, c.id) << c.name;
        EXPECT_EQ(logs.Contains("err res name " + c.name), c.logged) << c.name;
    }
}

TEST_F(NatureResTest, TheIslandsPlacedResourcesAreRegisteredAndDuplicatesLogged) {
    EnterIsland();
    // The layout's first tree and its first rock.
    ASSERT_NE(Nature().GetRes(1), nullptr);
    EXPECT_EQ(Nature().GetRes(1)->ResType, pbcomm::Wood);
    EXPECT_EQ(Nature().GetRes(1)->GetGameObject().GetName(), "tree-1");
    EXPECT_EQ(Nature().GetRes(13)->ResType, pbcomm::Stone);
    // At its point of the layout, on the island's own ground (placed before the test flattened it).
    EXPECT_FLOAT_EQ(Nature().GetRes(1)->GetTransform().Position().x, 97.0f);
    EXPECT_FLOAT_EQ(Nature().GetRes(1)->GetTransform().Position().z, 66.5f);
    // Only the sign is checked, because the height comes from the island's heightmap and not from
    // GroundY.
    EXPECT_GT(Nature().GetRes(1)->GetTransform().Position().y, 0.0f);

    // The two names differ in the first piece but share the id 900, which is the piece that
    // counts.
    BaseRes& first = Place("x-900", {0, 0, 0}, 1);
    BaseRes& second = Place("y-900", {0, 0, 0}, 1);
    // A separate registry over just these two shows that the first one keeps the id and the later
    // one is only reported.
    NatureManager registry({&first, &second}, Scene());
    EXPECT_TRUE(logs.Contains("exist resid 900"));
    EXPECT_EQ(registry.GetRes(900), &first);
}

TEST_F(NatureResTest, EmptiedTreesShowOneWoodEffectUntilTheyGrowBack) {
    EnterIsland();
    glm::vec3 treeAt = Nature().GetRes(1)->GetTransform().Position();
    // One event mixes a tree, a rock and an id that nothing has; the unknown id must not keep the
    // others from being handled. The second event repeats the tree.
    Empty({1, 13, 404});
    Empty({1});
    Step(1);
    EXPECT_TRUE(logs.Contains("OnNatureResEmpty"));
    EXPECT_FALSE(Shown(1));
    EXPECT_FALSE(Shown(13));
    // Only wood gets an effect, and it is kept under the resource's id, so emptying tree 1 twice
    // still leaves a single entry.
    ASSERT_EQ(Nature().EmptyEffects().size(), 1u) << "a rock or a second emptying made an effect";
    GameObject* effect = Nature().EmptyEffects().at(1).Get();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(Near(effect->GetTransform().Position(), treeAt));
    EXPECT_NEAR(effect->GetTransform().EulerAngles().y, 45.0f, 0.01f) << "the template's own rotation";
    EXPECT_EQ(WoodEffects(), 1u);

    // Growing back has to undo both halves: the resource is shown again, and its effect leaves the
    // map as well as the world.
    Grow({1, 13});
    Step(1);
    EXPECT_TRUE(Shown(1));
    EXPECT_TRUE(Shown(13));
    EXPECT_TRUE(Nature().EmptyEffects().empty());
    EXPECT_EQ(WoodEffects(), 0u);
}

TEST_F(NatureResTest, MeatFromARegisteredCreatureWaitsAndTakesItsRotation) {
    EnterIsland();
    Spawn({Entity(21, "wolf", 40.0f, 40.0f)});
    auto* wolf = Registered(21);
    // This is the rotation the meat must end up with, so it is set before the event goes out.
    wolf->GetTransform().SetEulerAngles({0.0f, 90.0f, 0.0f});
    SendEvent(protocol::EvtNatureResAdd, Meat(100, 40.0f, 41.0f, 21));
    Step(3);
    // While the wolf is still registered the meat exists only as a waiting entry, without an
    // object in the world.
    EXPECT_EQ(Nature().GetRes(100), nullptr);
    EXPECT_EQ(Nature().Waiting().size(), 1u);
    wolf->GetTransform().SetEulerAngles({0.0f, 10.0f, 0.0f});  // turned after the event

    // Removing the source entity is what releases the waiting resource.
    Spawn({}, {21});
    Step(2);
    BaseRes* meat = Nature().GetRes(100);
    ASSERT_NE(meat, nullptr);
    EXPECT_TRUE(Nature().Waiting().empty());
    EXPECT_TRUE(meat->IsDynamic);
    EXPECT_EQ(meat->ResType, pbcomm::Meat);
    EXPECT_EQ(meat->ResID, 100);
    EXPECT_EQ(meat->GetGameObject().GetName(), "rabbit_meat-100");
    // Still 90 and not 10: the rotation is recorded when the event arrives, not when the wolf
    // goes.
    EXPECT_NEAR(meat->GetTransform().EulerAngles().y, 90.0f, 0.01f);
    EXPECT_TRUE(Near(meat->GetTransform().Position(), {40.0f, GroundY, 41.0f})) << "no height offset for resources";

    // Emptying a dynamic resource destroys it.
    Empty({100});
    // The registry forgets the id in the frame that handles the event, while the object itself is
    // looked for only after one more step.
    EXPECT_EQ(Nature().GetRes(100), nullptr);
    Step(1);
    EXPECT_EQ(GetWorld().Find("rabbit_meat-100"), nullptr);
}

// Two separate decisions follow from the source id. Whether the resource waits depends on that
// entity being registered, so 777 and 0 both appear at once. Whether it is dynamic depends only on
// the id being other than 0, so 101 is and 102 is not.
TEST_F(NatureResTest, DynamicResourcesWithoutARegisteredSourceAppearAtOnce) {
    EnterIsland();
    SendEvent(protocol::EvtNatureResAdd, Meat(101, 50.0f, 50.0f, 777));  // source not registered
    SendEvent(protocol::EvtNatureResAdd, Meat(102, 52.0f, 50.0f, 0));    // no source
    SendEvent(protocol::EvtNatureResAdd, Meat(1, 60.0f, 60.0f, 0));      // the id of a placed tree
    ASSERT_NE(Nature().GetRes(101), nullptr);
    EXPECT_TRUE(Nature().GetRes(101)->IsDynamic);
    EXPECT_NEAR(Nature().GetRes(101)->GetTransform().EulerAngles().y, 0.0f, 0.01f);
    ASSERT_NE(Nature().GetRes(102), nullptr);
    EXPECT_FALSE(Nature().GetRes(102)->IsDynamic);
    // An id that is already taken keeps its first resource, so the tree is not replaced by the
    // meat.
    EXPECT_EQ(Nature().GetRes(1)->GetGameObject().GetName(), "tree-1");
    // Without a source, emptying hides it and growing back shows it, like a placed resource.
    Empty({102});
    // Unlike meat 100 above, resource 102 is hidden and not destroyed, which is why it can grow
    // back under the same id.
    EXPECT_FALSE(Shown(102));
    Grow({102});
    EXPECT_TRUE(Shown(102));
}

TEST_F(NatureResTest, ADynamicResourcesVolumeSlidesDownOverAFifthOfASecond) {
    EnterIsland();
    SendEvent(protocol::EvtNatureResAdd, Meat(103, 70.0f, 70.0f, 0));
    // The test's rabbit_meat template holds only a BaseRes, so this volume is added when the
    // resource is made, with its radius taken from the configuration.
    auto* volume = Nature().GetRes(103)->GetComponent<SphereTrigger>();
    ASSERT_NE(volume, nullptr);
    float radius = Global::Instance().AnimalResCfg.Get("rabbit_meat")->radius();
    EXPECT_FLOAT_EQ(volume->WorldRadius(), radius);
    EXPECT_GT(volume->Center().y, 2.0f * radius) << "the volume starts above the resource";
    Step(7);  // 0.117 s
    EXPECT_GT(volume->Center().y, 0.0f);
    EXPECT_LT(volume->Center().y, 3.0f * radius);
    // 7 + 6 = 13 frames are about 0.217 s, just past the end of the slide, where the centre must
    // rest at exactly 0.
    Step(6);  // past 0.2 s
    EXPECT_FLOAT_EQ(volume->Center().y, 0.0f);
}

TEST_F(NatureResTest, LeavingAnyVolumeReturnsTheLocalRoleToBareGround) {
    EnterIsland();
    Role& local = *Scene().LocalRole();
    Place("a-501", {200.0f, GroundY, 200.0f}, 2.0f);
    Place("b-502", {202.5f, GroundY, 200.0f}, 2.0f);
    EXPECT_EQ(CurResId(), 0);
    EXPECT_EQ(local.CurRes().ResType, pbcomm::Loess);
    MoveRole(local, 199.0f, 200.0f);
    EXPECT_EQ(CurResId(), 501);
    MoveRole(local, 201.25f, 200.0f);  // in both
    // The volume entered last wins, even though the role has not left the first.
    EXPECT_EQ(CurResId(), 502);
    MoveRole(local, 203.5f, 200.0f);  // out of A, still in B
    // Leaving a volume resets the current resource to 0 without looking for others that still
    // overlap, so the role inside B counts as standing on bare ground.
    EXPECT_EQ(CurResId(), 0) << "leaving A keeps B current";

    // Another player's role walking into a volume changes nothing here.
    Spawn({Entity(20, "role", 150.0f, 150.0f)});
    MoveRole(*RoleOf(20), 199.0f, 200.0f);
    EXPECT_EQ(CurResId(), 0);
    // The other role does not track a resource for itself either, although it stands where the
    // local role found 501.
    EXPECT_EQ(RoleOf(20)->CurRes().ResID, 0);
    // Its volume is out of the trigger checks altogether (a crowd of roles would be tested
    // pair by pair); the local role's stays in.
    EXPECT_FALSE(RoleOf(20)->GetComponent<SphereTrigger>()->IsActiveAndEnabled());
    EXPECT_TRUE(local.GetComponent<SphereTrigger>()->IsActiveAndEnabled());
}

TEST_F(NatureResTest, AResourceDestroyedUnderTheRoleLeavesItOnBareGround) {
    EnterIsland();
    Role& local = *Scene().LocalRole();
    SendEvent(protocol::EvtNatureResAdd, Meat(104, 80.0f, 80.0f, 777));
    MoveRole(local, 80.0f, 80.0f);
    // The volume starts above the resource and takes 0.2 s to come down, so the four frames in
    // MoveRole are too few for it to settle.
    Step(12);  // the volume has slid onto the role
    ASSERT_EQ(CurResId(), 104);
    // Source 777 makes this resource dynamic, so emptying it destroys the object and its volume
    // while the role is inside. The role must still be released from it.
    Empty({104});
    Step(1);
    EXPECT_EQ(CurResId(), 0);
    EXPECT_EQ(local.CurRes().ResType, pbcomm::Loess);
}

}  // namespace
}  // namespace sw::test
