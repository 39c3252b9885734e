// The game scene against a loopback peer: building the local world from the game data, AOI
// updates, deaths and removals, the operation queue, game events for the local player, creature
// actions and leaving the room.
#include "net/Client.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiTree.h"
#include "player/RoleInfoData.h"
#include "screens/MsgBoxManager.h"
#include "tests/island/IslandFixture.h"
#include "world/AIEntity.h"
#include "world/BaseRes.h"
#include "world/CameraFollower.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "world/NatureManager.h"
#include "world/OperationComponent.h"
#include "world/Role.h"

#include <glm/gtc/epsilon.hpp>

namespace sw::test {
namespace {

// Drives the client through the fixture's simulated server: a test enters the island, has messages
// sent to the client, steps frames, then reads roles, creatures, player data and log text back.
// Messages take effect when they are delivered, but operation packs go through a per-role queue
// first, so tests about them step further frames before checking. Registration and object lifetime
// are checked separately, because an id can be gone from the registry while its object still
// exists. EnterIsland has to come first in each test, since the scene and the local role are read
// through it.
constexpr float Eps = 1e-3f;

// Compares each axis separately, so a difference of 0.001 or more on one axis is enough to fail.
bool Near(glm::vec3 a, glm::vec3 b) { return glm::all(glm::epsilonEqual(a, b, Eps)); }

// Positions in the protocol are flat: the message's y carries the world's z, and height is not
// sent. StopAt(1, 2) therefore means world x 1, z 2.
protocol::OpStopMove StopAt(float x, float z) {
    protocol::OpStopMove stop;
    stop.set_x(x);
    stop.set_y(z);
    return stop;
}

protocol::OpShowHandProp HandProp(int prop) {
    protocol::OpShowHandProp show;
    show.set_prop(prop);
    return show;
}

class GameSceneTest : public IslandFixture {
protected:
    // Dereferences the role without a check, so the id must belong to a registered role.
    // PositionOf likewise needs a registered entity.
    int HeldBy(int id) { return RoleOf(id)->curHandProp.Prop; }
    glm::vec3 PositionOf(int id) { return Registered(id)->GetTransform().Position(); }
    glm::vec3 CameraPosition() { return Scene().GetTransform().Position(); }
    // Counts objects in the world rather than registry entries, which exposes a duplicate that
    // replaced or missed its registration. Objects already marked for destruction are left out.
    std::size_t ObjectsOf(std::string_view name) {
        std::size_t n = 0;
        for (auto* e : GetWorld().FindObjectsOfType<BaseEntity>(true))
            if (e->GetGameObject().GetName() == name && !e->GetGameObject().IsDestroyPending()) ++n;
        return n;
    }
    // The payload travels as bytes inside the AIAction, so nothing checks that the message type
    // fits the action type; the caller has to pair them. It delivers before returning, so callers
    // can check the effect straight away.
    template <class Message>
    void SendAction(protocol::EAIAction type, int creature, const Message& data) {
        protocol::AIAction action;
        action.set_type(type);
        action.set_entityid(creature);
        action.set_data(data.SerializeAsString());
        Reply(protocol::AIActionMsg, action);
        Deliver();
    }
};

// The camera offset comes from 40 x tan(30 deg) = 23.094, taken off z because the camera stands
// behind the role.
TEST_F(GameSceneTest, GameDataPlacesTheLocalRoleOnTheGroundAndTheCameraFollowsIt) {
    EnterIsland(10.0f, 30.0f);
    Role* role = Scene().LocalRole();
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->ID, LocalId);
    EXPECT_EQ(Registered(LocalId), role);
    EXPECT_TRUE(Near(role->GetTransform().Position(), {10.0f, GroundY + RoleHeightOffset, 30.0f}));
    // After the frame the camera stands 40 above and tan(30 deg) x 40 behind the role.
    EXPECT_TRUE(Near(CameraPosition(), role->GetTransform().Position() + glm::vec3(0.0f, 40.0f, -23.094f)))
        << CameraPosition().x << " " << CameraPosition().y << " " << CameraPosition().z;
    // The scene is heard from the role now.
    auto* roleEar = role->GetComponent<AudioListener>();
    // The listener is dereferenced next, so a missing one must end the test here.
    ASSERT_NE(roleEar, nullptr);
    EXPECT_TRUE(roleEar->IsHeard());
    EXPECT_FALSE(Scene().GetComponent<AudioListener>()->IsEnabled());
    EXPECT_EQ(Client::Instance()->PlayerData()->Form, pbcomm::FormHuman);

    // The camera keeps following a role that moves.
    role->GetTransform().SetPosition(role->GetTerrainPosition({60.0f, 0.0f, 70.0f}));
    // The role is moved directly, without any message, so these frames show that the camera reads
    // the transform itself.
    Step(2);
    EXPECT_TRUE(Near(CameraPosition(), {60.0f, GroundY + RoleHeightOffset + 40.0f, 70.0f - 23.094f}));
}

// Game data changes resources in two ways: an id in the empty list stays registered but its object
// goes inactive, while a dynamic resource is created under its own id. The "zombie" record also
// has to set the form on both the role and the player data.
TEST_F(GameSceneTest, GameDataEmptiesAndAddsResources) {
    protocol::GameDataResp data;
    *data.mutable_roledata() = Entity(LocalId, "zombie", 5.0f, 5.0f, "海风");
    data.add_emptyres(13);
    auto* meat = data.add_dynamicres();
    meat->set_id(300);
    meat->set_resname("rabbit_meat");
    meat->mutable_pos()->set_x(8.0f);
    meat->mutable_pos()->set_y(9.0f);
    EnterIsland(data);
    EXPECT_EQ(Scene().LocalRole()->Form(), pbcomm::FormZombie);
    EXPECT_EQ(Client::Instance()->PlayerData()->Form, pbcomm::FormZombie);
    ASSERT_NE(Scene().NatureMng().GetRes(13), nullptr);
    EXPECT_FALSE(Scene().NatureMng().GetRes(13)->GetGameObject().ActiveSelf());
    ASSERT_NE(Scene().NatureMng().GetRes(300), nullptr);
}

// One update mixes known, new and unusable records, to show that each is handled on its own and a
// bad one does not stop those behind it.
TEST_F(GameSceneTest, AoiUpdatesCreateOnlyUnknownEntities) {
    EnterIsland(10.0f, 30.0f);
    glm::vec3 before = PositionOf(LocalId);
    // The local id again (with another position), a creature, a zombie player, a kind without a
    // template, and a role after it.
    Spawn({Entity(LocalId, "role", 90.0f, 90.0f), Entity(12, "wolf", 20.0f, 21.0f, "野狼"),
           Entity(9, "zombie", 40.0f, 41.0f), Entity(13, "dragon", 1.0f, 1.0f), Entity(14, "role", 3.0f, 4.0f)});

    // The three are the local role, zombie 9 and role 14; the zombie counts because its object
    // carries the role template's name.
    EXPECT_EQ(ObjectsOf("role"), 3u) << "the local role was made again";
    EXPECT_TRUE(Near(PositionOf(LocalId), before)) << "a known entity took the AOI record's position";
    auto* wolf = Scene().EntityMng().Get<AIEntity>(12);
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ(wolf->EntityName, "野狼");
    EXPECT_TRUE(Near(wolf->GetTransform().Position(), {20.0f, GroundY + 0.25f, 21.0f}));
    Role* zombie = RoleOf(9);
    ASSERT_NE(zombie, nullptr) << "a zombie player is made from the role template";
    EXPECT_EQ(zombie->Form(), pbcomm::FormZombie);
    EXPECT_EQ(Client::Instance()->PlayerData()->Form, pbcomm::FormHuman) << "a remote zombie changed the player";
    EXPECT_EQ(Registered(13), nullptr);
    EXPECT_TRUE(logs.Contains("Entity/dragon"));
    EXPECT_NE(RoleOf(14), nullptr) << "the entity after a missing template was skipped too";
}

// Creation has to run before removal. The other way round, removing 15 would find nothing and the
// wolf created afterwards would stay in the world.
TEST_F(GameSceneTest, AnIdArrivingAndLeavingInOneUpdateEndsRemoved) {
    EnterIsland();
    Spawn({Entity(15, "wolf", 20.0f, 20.0f)}, {15});
    EXPECT_EQ(Registered(15), nullptr);
    Step(1);
    EXPECT_EQ(ObjectsOf("wolf"), 0u);
}

TEST_F(GameSceneTest, DeadRolesLingerThreeSecondsOtherRemovalsAreImmediate) {
    EnterIsland();
    Spawn({Entity(20, "role", 20.0f, 20.0f), Entity(21, "wolf", 25.0f, 25.0f), Entity(22, "role", 30.0f, 30.0f)});
    // Handles are used because these objects get destroyed during the test; a handle then tests
    // false, where a raw pointer would dangle.
    Handle<Role> deadRole(RoleOf(20));
    Handle<AIEntity> deadWolf(Scene().EntityMng().Get<AIEntity>(21));
    Handle<Role> livingRole(RoleOf(22));
    for (int id : {20, 21}) {
        protocol::EntityDead dead;
        dead.set_entityid(id);
        SendEvent(protocol::Evt_EntityDead, dead);
    }
    EXPECT_TRUE(deadRole->IsDead);
    EXPECT_TRUE(deadWolf->IsDead);
    EXPECT_FALSE(deadRole->uiTop) << "a dead entity keeps its label";
    EXPECT_NE(Registered(20), nullptr) << "death alone unregisters";

    // Death only marks the entity; this removal is what takes it out of the registry, and the
    // three seconds are counted from here.
    Spawn({}, {20, 21});
    EXPECT_EQ(Registered(20), nullptr);
    EXPECT_EQ(Registered(21), nullptr);
    protocol::PlayerExit exit;
    exit.set_id(22);
    Reply(protocol::PlayerExitGame, exit);
    Deliver();
    EXPECT_EQ(Registered(22), nullptr);
    Step(1);
    EXPECT_FALSE(deadWolf) << "a dead creature has no grace";
    EXPECT_FALSE(livingRole);
    // At 1/60 s a frame, 170 frames are about 2.83 s, and the 15 that follow bring it to about
    // 3.08 s. The frames spent on the exit message and the single step above count as well, so the
    // margin below three seconds is small.
    Step(170);  // under three seconds since the removal
    EXPECT_TRUE(deadRole) << "the dead role's body went early";
    Step(15);
    EXPECT_FALSE(deadRole) << "the dead role's body stayed past three seconds";
}

// Each message here would leave a visible trace if it were applied: the stop would pull the wolf
// from (25, 25) to (1, 1), and the wander would move the local role to x 2.
TEST_F(GameSceneTest, MessagesForUnknownOrWrongKindsOfEntitiesAreDropped) {
    EnterIsland();
    Spawn({Entity(21, "wolf", 25.0f, 25.0f)});
    glm::vec3 wolfAt = PositionOf(21);

    protocol::EntityDead dead;
    dead.set_entityid(404);
    SendEvent(protocol::Evt_EntityDead, dead);
    EXPECT_TRUE(logs.Contains("entity is nil"));
    protocol::PlayerExit exit;
    exit.set_id(404);
    Reply(protocol::PlayerExitGame, exit);
    Deliver();
    // An operation pack for a creature, form and speed changes for a creature, an AI action
    // for a role and for nobody.
    QueueOp(21, protocol::StopMove, StopAt(1.0f, 1.0f));
    Deliver();
    protocol::ChangeForm form;
    form.set_entityid(21);
    form.set_form(pbcomm::FormZombie);
    SendEvent(protocol::EvtChangeForm, form);
    protocol::UpdateSpeed speed;
    speed.set_entityid(21);
    speed.set_speed(99.0f);
    SendEvent(protocol::EvtUpdateSpeed, speed);
    protocol::AIWander wander;
    wander.mutable_curpos()->set_x(2.0f);
    SendAction(protocol::Wander, LocalId, wander);
    SendAction(protocol::Wander, 404, wander);
    // Gives a wrongly accepted pack or action time to move something before the positions are
    // compared.
    Step(2);
    EXPECT_TRUE(Near(PositionOf(21), wolfAt));
    EXPECT_TRUE(Near(PositionOf(LocalId), {10.0f, GroundY + RoleHeightOffset, 30.0f}));
    // Form and speed reach roles.
    form.set_entityid(LocalId);
    SendEvent(protocol::EvtChangeForm, form);
    speed.set_entityid(LocalId);
    SendEvent(protocol::EvtUpdateSpeed, speed);
    EXPECT_EQ(Scene().LocalRole()->Form(), pbcomm::FormZombie);
    EXPECT_EQ(Client::Instance()->PlayerData()->Form, pbcomm::FormZombie);
    EXPECT_FLOAT_EQ(Scene().LocalRole()->GetSpeed(), 99.0f);
}

// Each role has its own queue, and one pack leaves it per frame. Role 20's three props therefore
// show as 1, 2, 3 over three frames, while the local role's single pack plays in the first of
// them.
TEST_F(GameSceneTest, OperationQueuesPlayOnePackPerRolePerFrame) {
    EnterIsland();
    Spawn({Entity(20, "role", 0.0f, 0.0f)});
    // A relayed prop in hand shows at once, so each pack's play is seen in its frame.
    for (int prop : {1, 2, 3}) QueueOp(20, protocol::ShowHandProp, HandProp(prop));
    QueueOp(LocalId, protocol::ShowHandProp, HandProp(5));
    Deliver(4);
    // Dispatch and the queues' step may share the frame; play starts at the latest in the next.
    if (HeldBy(20) == 0) Step(1);
    EXPECT_EQ(HeldBy(20), 1);
    EXPECT_EQ(HeldBy(LocalId), 5) << "the other role's pack waited";
    // Three packs were queued and one has played, so two must remain; more packs played in one
    // frame would leave fewer.
    EXPECT_EQ(RoleOf(20)->OpComp()->QueuedCount(), 2u);
    Step(1);
    EXPECT_EQ(HeldBy(20), 2);
    Step(1);
    EXPECT_EQ(HeldBy(20), 3);
    EXPECT_EQ(RoleOf(20)->OpComp()->QueuedCount(), 0u);
}

TEST_F(GameSceneTest, PacksWithoutHandlerOrWithDamagedDataFailAloneAndTheQueueGoesOn) {
    EnterIsland();
    protocol::OpPack damaged;
    damaged.set_optype(protocol::StopMove);
    damaged.set_oprole(LocalId);
    damaged.set_data(std::string("\xff\xff\xff", 3));
    QueueOp(LocalId, protocol::OpReady, protocol::OpStopMove{});
    Reply(protocol::ReqOperate, damaged);
    QueueOp(LocalId, protocol::ShowHandProp, HandProp(4));
    Deliver(3);
    if (!logs.Contains("cant fin op type OpReady")) Step(1);
    EXPECT_TRUE(logs.Contains("cant fin op type OpReady")) << "logged with the enumerator's name";
    EXPECT_EQ(HeldBy(LocalId), 0);
    Step(1);
    EXPECT_TRUE(logs.Contains("OpStopMove")) << "the damaged pack was not reported";
    EXPECT_EQ(HeldBy(LocalId), 0);
    Step(1);
    EXPECT_EQ(HeldBy(LocalId), 4);
}

TEST_F(GameSceneTest, PacksOfTypesWithoutHandlerAreLoggedByName) {
    EnterIsland();
    struct Case {
        int Type;
        const char* Logged;
    };
    const Case cases[] = {
        {protocol::DropProp, "cant fin op type DropProp"},
        {protocol::None, "cant fin op type None"},
        {77, "cant fin op type 77"},  // a value the schema does not know keeps its number
    };
    for (const Case& c : cases) {
        protocol::OpPack pack;
        pack.set_optype(static_cast<protocol::EOpType>(c.Type));
        pack.set_oprole(LocalId);
        Reply(protocol::ReqOperate, pack);
        Deliver();
        if (!logs.Contains(c.Logged)) Step(1);
        EXPECT_TRUE(logs.Contains(c.Logged)) << c.Logged;
    }
}

// The sender's role id stays 0 in the pack, and a null message gives an empty payload instead of
// suppressing the request.
TEST_F(GameSceneTest, RequestOperateSendsThePackWithEmptyDataWhenThereIsNoMessage) {
    EnterIsland();
    OperationComponent::RequestOperate(protocol::ZombieOperate, nullptr);
    protocol::OpShowHandProp show;
    show.set_prop(5);
    OperationComponent::RequestOperate(protocol::ShowHandProp, &show);
    auto first = Expect(protocol::ReqOperate);
    ASSERT_TRUE(first);
    auto pack = Parse<protocol::OpPack>(*first);
    EXPECT_EQ(pack.optype(), protocol::ZombieOperate);
    EXPECT_TRUE(pack.data().empty());
    EXPECT_EQ(pack.oprole(), 0);
    auto second = Expect(protocol::ReqOperate);
    ASSERT_TRUE(second);
    pack = Parse<protocol::OpPack>(*second);
    EXPECT_EQ(pack.optype(), protocol::ShowHandProp);
    EXPECT_EQ(pack.data(), show.SerializeAsString());
}

TEST_F(GameSceneTest, GrantedAndBrokenPropsChangeOnlyTheLocalPlayersBag) {
    EnterIsland();
    RoleInfoData& player = *Client::Instance()->PlayerData();
    protocol::AddProps add;
    // Two entries of the same type in one message must add up in a single bag item: 2 + 3 = 5.
    for (int count : {2, 3}) {
        auto* item = add.add_list();
        item->set_type(9);
        item->set_count(count);
    }
    SendEvent(protocol::EvtAddProps, add);
    ASSERT_NE(player.GetBagItem(9), nullptr);
    EXPECT_EQ(player.GetBagItem(9)->count(), 5);

    QueueOp(LocalId, protocol::ShowHandProp, [] {
        protocol::OpShowHandProp show;
        show.set_prop(9);
        return show;
    }());
    Deliver();
    Step(1);
    // Without this the final check for an empty hand would pass even if the prop had never been
    // held.
    ASSERT_EQ(Scene().LocalRole()->curHandProp.Prop, 9);

    protocol::PropBreakDown broken;
    broken.set_prop(9);
    broken.set_entityid(20);  // another player's
    SendEvent(protocol::EvtPropBreakDown, broken);
    EXPECT_EQ(player.GetBagItem(9)->count(), 5);
    broken.set_entityid(LocalId);
    SendEvent(protocol::EvtPropBreakDown, broken);
    EXPECT_EQ(player.GetBagItem(9)->count(), 4);
    EXPECT_EQ(Scene().LocalRole()->curHandProp.Prop, 9) << "the hand emptied while items are left";
    EXPECT_TRUE(logs.Contains("prop break down9"));
    // Four items are left after the first break, so these four events bring the count to 0. The
    // item then leaves the bag altogether, which is why it reads as null and not as a count of 0.
    for (int i = 0; i < 4; ++i) SendEvent(protocol::EvtPropBreakDown, broken);
    EXPECT_EQ(player.GetBagItem(9), nullptr);
    EXPECT_EQ(Scene().LocalRole()->curHandProp.Prop, 0) << "the last item broke but stays in hand";
}

// The wolf stays alive while its target is removed, so the lookup must give null and not a pointer
// to a role that is gone.
TEST_F(GameSceneTest, AChaseTargetThatLeftTheRegistryReadsAsNone) {
    EnterIsland();
    Spawn({Entity(20, "role", 0.0f, 0.0f), Entity(21, "wolf", 25.0f, 25.0f)});
    protocol::AIChase chase;
    chase.set_target(20);
    chase.mutable_curpos()->set_x(5.0f);
    chase.mutable_curpos()->set_y(6.0f);
    // A chase also carries the creature's current position, so the wolf is placed at x 5, z 6 as
    // well as given its target.
    SendAction(protocol::Chase, 21, chase);
    auto* wolf = Scene().EntityMng().Get<AIEntity>(21);
    EXPECT_TRUE(Near(wolf->GetTransform().Position(), {5.0f, GroundY + 0.25f, 6.0f}));
    EXPECT_EQ(wolf->TargetEntity(), Registered(20));
    Spawn({}, {20});
    Step(1);
    EXPECT_EQ(wolf->TargetEntity(), nullptr);
}

// The handlers are checked only once the lobby is loaded, when the island scene has been left. A
// callback still registered by then could be called for a scene that no longer exists.
TEST_F(GameSceneTest, LeavingTheRoomSendsExitAndRemovesTheHandlers) {
    EnterIsland();
    // Leaving asks first; OK on the box leaves.
    ASSERT_TRUE(Click("Island/Canvas/GameMainUI/ExitBtn"));
    ASSERT_TRUE(UiTree::ClickText(engine->GetWorld(), "确定").Ok);
    EXPECT_TRUE(Expect(protocol::ExitRoom));
    ASSERT_TRUE(StepUntilScene("Lobby"));
    for (auto cmd : {protocol::ReqOperate, protocol::GameEvent, protocol::ReqGameData, protocol::UpdateRoleData,
                     protocol::AIActionMsg, protocol::MakeProp, protocol::PlayerExitGame})
        EXPECT_FALSE(Client::Instance()->cmdNotify.HasCallBack(cmd)) << protocol::EClientMsg_Name(cmd);
}

TEST_F(GameSceneTest, RoleDataUpdatesThePlayer) {
    EnterIsland();
    protocol::UpdateRoleRes update;
    update.set_curblood(42.0f);
    update.set_hunger(31.0f);
    update.set_thirst(12.0f);
    Reply(protocol::UpdateRoleData, update);
    Deliver();
    EXPECT_FLOAT_EQ(Client::Instance()->PlayerData()->Health(), 42.0f);
    EXPECT_FLOAT_EQ(Client::Instance()->PlayerData()->Hunger(), 31.0f);
}

// No role data is sent here, so the health of 0 must come from the death event itself.
TEST_F(GameSceneTest, TheLocalRolesDeathEndsInTheDeathNotice) {
    EnterIsland();
    protocol::EntityDead dead;
    dead.set_entityid(LocalId);
    SendEvent(protocol::Evt_EntityDead, dead);
    EXPECT_FLOAT_EQ(Client::Instance()->PlayerData()->Health(), 0.0f);
    EXPECT_TRUE(logs.Contains("base dead"));
    // The notice may come some time after the death, so up to 240 steps are allowed, four seconds
    // at 1/60 s. The manager's instance is tested first because it can be null.
    ASSERT_TRUE(StepUntil([] { return MsgBoxManager::Instance() && MsgBoxManager::Instance()->IsShowingBoxWith("你已死亡"); },
                          240));
}

}  // namespace
}  // namespace sw::test
