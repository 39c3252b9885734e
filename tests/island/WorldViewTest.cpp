// The driver's view of a room read from the live island scene: what a bot sees of entities,
// resources, waiting and lingering ones, effects and the camera.
#include "app/driver/IslandWorldView.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"
#include "platform/world/Camera.h"
#include "platform/world/GroundRing.h"
#include "tests/island/IslandFixture.h"
#include "world/BaseRes.h"
#include "world/GameScene.h"
#include "world/Role.h"
#include "world/TargetMarker.h"

#include <utility>

namespace sw::test {
namespace {

using Json = nlohmann::json;

class WorldViewTest : public IslandFixture {
protected:
    Json Answer() {
        // A new view is built for each answer, so it reads the scene as it is at that moment,
        // including when no island is loaded.
        IslandWorldView view(GetWorld());
        return WorldJson(view.Current());
    }
    // Returns a pointer into the list, valid only while the caller keeps that JSON alive and
    // unchanged. Items that are not objects are skipped, and one without an id counts as -1.
    static const Json* ById(const Json& list, int id) {
        for (const Json& item : list)
            if (item.is_object() && item.value("id", -1) == id) return &item;
        return nullptr;
    }
};

TEST_F(WorldViewTest, TheAnswerFollowsTheRoom) {
    // Asked before entering the island, so the view has to answer without a game scene.
    EXPECT_TRUE(Answer()["localRole"].is_null()) << "a view outside the island";
    EnterIsland(10.0f, 30.0f);
    Spawn({Entity(20, "role", 20.0f, 20.0f), Entity(21, "wolf", 25.0f, 25.0f, "野狼")});
    protocol::NatureResDynamic meat;
    meat.set_id(100);
    meat.set_resname("rabbit_meat");
    // The wolf is registered, so this meat stays in the waiting list for the whole test.
    meat.set_fromentityid(21);
    SendEvent(protocol::EvtNatureResAdd, meat);
    protocol::NatureResEmpty empty;
    // Emptying tree 1 feeds two parts of the answer: the resource reported as not shown and the
    // single wood effect.
    empty.add_list(1);
    SendEvent(protocol::EvtNatureResEmpty, empty);
    protocol::EntityDead dead;
    dead.set_entityid(20);
    SendEvent(protocol::Evt_EntityDead, dead);
    // Death followed by removal takes role 20 out of the entities but keeps it as lingering, and
    // it must still be so after the frames below.
    Spawn({}, {20});
    // Gives the local role's label the frames it needs to fly in, so that it has a screen place to
    // report.
    Step(8);

    // Kept in a variable because the pointers from ById below point into it.
    Json world = Answer();
    EXPECT_EQ(world["localRole"], LocalId);
    EXPECT_EQ(world["curRes"], 0);
    EXPECT_NEAR(world["camera"]["pitch"].get<float>(), 60.0f, 1e-3f);
    const Json* local = ById(world["entities"], LocalId);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ((*local)["kind"], "role");
    EXPECT_EQ((*local)["local"], true);
    EXPECT_EQ((*local)["label"]["text"], "海风");
    EXPECT_FALSE((*local)["label"]["screen"].is_null()) << "the local role's label is on screen";
    const Json* wolf = ById(world["entities"], 21);
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ((*wolf)["kind"], "creature");
    EXPECT_EQ((*wolf)["resName"], "wolf");
    EXPECT_EQ(ById(world["entities"], 20), nullptr);
    EXPECT_EQ(world["lingering"], Json::array({20}));
    ASSERT_EQ(world["waiting"].size(), 1u);
    EXPECT_EQ(world["waiting"][0]["from"], 21);
    const Json* tree = ById(world["resources"], 1);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ((*tree)["shown"], false);
    EXPECT_EQ((*tree)["type"], "Wood");
    ASSERT_EQ(world["effects"].size(), 1u);
    EXPECT_EQ(world["effects"][0]["name"], "wood");
}

// The target ring follows the resource the answer names as the current one (what the operate
// button acts on), with that resource's name beside it, and goes on bare ground; the camera's
// focus is the local role.
TEST_F(WorldViewTest, TheTargetRingSitsUnderTheResourceTheAnswerNamesAsCurrent) {
    EnterIsland(10.0f, 30.0f);
    Step(2);
    Role& local = *Scene().LocalRole();
    const TargetMarker* marker = Scene().GetComponent<TargetMarker>();
    ASSERT_NE(marker, nullptr) << "the scene made its marker";
    GameObject* ring = marker->RingObject();
    Text* name = marker->NameText();
    ASSERT_TRUE(ring && name);
    EXPECT_FALSE(ring->ActiveInHierarchy()) << "nothing marked on bare ground";

    const Json before = Answer();
    // The names the operate button's hint reads too: the nature resource table's.
    const std::pair<const char*, const char*> named[] = {{"Wood", "树木"}, {"Stone", "岩石"}};
    for (const auto& [type, shownName] : named) {
        SCOPED_TRACE(type);
        const Json* target = nullptr;
        for (const Json& r : before["resources"])
            if (r["type"] == type && r["shown"] == true) {
                target = &r;
                break;
            }
        ASSERT_NE(target, nullptr) << "the island has one";
        const float x = (*target)["position"][0].get<float>(), z = (*target)["position"][2].get<float>();
        local.GetTransform().SetPosition(local.GetTerrainPosition({x + 0.5f, 0.0f, z}));
        Step(4);

        const Json world = Answer();
        ASSERT_EQ(world["curRes"], (*target)["id"]) << "the role stands in its volume";
        ASSERT_TRUE(ring->ActiveInHierarchy());
        const glm::vec3 at = ring->GetTransform().Position();
        EXPECT_NEAR(at.x, x, 1e-3f);
        EXPECT_NEAR(at.z, z, 1e-3f);
        EXPECT_EQ(marker->MarkedResID(), world["curRes"].get<int>());
        EXPECT_GE(ring->GetComponent<GroundRing>()->Radius, 0.9f);
        EXPECT_TRUE(name->GetGameObject().ActiveInHierarchy());
        EXPECT_EQ(name->Value, shownName);
    }

    // Far from everything: bare ground again, nothing marked.
    local.GetTransform().SetPosition(local.GetTerrainPosition({10.0f, 0.0f, 30.0f}));
    Step(4);
    EXPECT_EQ(Answer()["curRes"], 0);
    EXPECT_FALSE(ring->ActiveInHierarchy());
    EXPECT_FALSE(name->GetGameObject().ActiveInHierarchy());
    const auto* camera = Scene().GetComponent<Camera>();
    ASSERT_TRUE(camera && camera->Focus);
    EXPECT_NEAR(glm::distance(*camera->Focus, local.GetTransform().Position()), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace sw::test
