// Role animation and forms: the movement parameters and footsteps, operate animations by
// resource, the form meshes and their effects, the developer keys.
#include "config/EnumName.h"
#include "config/Global.h"
#include "net/Client.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Keyboard.h"
#include "platform/world/Animator.h"
#include "platform/world/SkinnedMeshRenderer.h"
#include "player/RoleInfoData.h"
#include "tests/role/RoleFixture.h"
#include "world/AnimeController.h"
#include "world/BaseRes.h"
#include "world/FormComponent.h"
#include "world/GameScene.h"
#include "world/NatureManager.h"
#include "world/Role.h"

namespace sw::test {
namespace {

// Drives roles in the island scene that the fixture sets up and reads back what a player would see
// and hear: animator parameters, meshes, controllers, effects and clips. A test enters the island,
// acts through the stick, a key, a relayed message or a direct call, and steps frames where the
// result needs time to appear. Animator state carries over between actions on the same role, so a
// test that reuses a role resets it first. The two counting helpers leave out objects already
// marked for destruction, which can still be found in the world until they are removed.
class AnimationAndFormTest : public RoleFixture {
protected:
    Animator& Ani(Role& r) { return *r.GetComponent<Animator>(); }
    std::vector<std::string> VisibleMeshes(Role& r) {
        std::vector<std::string> out;
        for (auto* mesh : r.GetGameObject().GetComponentsInChildren<SkinnedMeshRenderer>())
            if (!mesh->GetGameObject().IsDestroyPending()) out.push_back(mesh->MeshPath());
        return out;
    }
    // Effects are counted among the root objects, so an effect parented under a role would be
    // missed. The name must match exactly.
    std::size_t Effects(const std::string& name) {
        std::size_t n = 0;
        for (GameObject* root : GetWorld().RootObjects())
            if (root->GetName() == name && !root->IsDestroyPending()) ++n;
        return n;
    }
};

// The expected result is a run at exactly the sprint speed and a walk on either side of it, even
// above. The pitch of the walk depends on the form, 0.73 for a zombie and 0.9 for a human, while
// both run at 1.0.
TEST_F(AnimationAndFormTest, MovingWalksOrRunsWithTheFootstepPitchOfTheForm) {
    struct Case {
        const char* name;
        pbcomm::ERoleForm form;
        float overSprint;  // the speed less the configured sprint speed
        bool run;
        float pitch;
        const char* clip;
    };
    const std::vector<Case> cases = {
        {"zombie at the sprint speed runs", pbcomm::FormZombie, 0.0f, true, 1.0f, "run_step"},
        {"zombie below it walks", pbcomm::FormZombie, -0.5f, false, 0.73f, "walk_step"},
        {"zombie above it walks", pbcomm::FormZombie, 0.5f, false, 0.73f, "walk_step"},
        {"human walks", pbcomm::FormHuman, -5.0f, false, 0.9f, "walk_step"},
        {"human at the sprint speed runs", pbcomm::FormHuman, 0.0f, true, 1.0f, "run_step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison of addresses is true for the first case alone. It works because c is a
        // reference into the vector; a copy would have another address and no case would count as
        // the first.
        FreshCase(&c == &cases.front());
        EnterIsland();
        const float sprint = Global::Instance().RoleLevelConfig.Cfg().zombiemaxspeed();
        // The slowest case subtracts 5 from this speed. At 5 or less the role would get a zero or
        // negative speed and the walking case would test standing still.
        ASSERT_GT(sprint, 5.0f);
        Role& role = Local();
        role.ChangeForm(c.form);
        // With overSprint 0 the sum is the configured value itself, bit for bit, so even an exact
        // float comparison in the role finds the sprint speed.
        role.UpdateSpeed(sprint + c.overSprint);
        // An operate action plays; starting to move cancels it.
        Ani(role).SetBool("IsAction", true);
        Stick({1.0f, 0.0f});
        Step(3);
        EXPECT_TRUE(Ani(role).GetBool("IsMove"));
        EXPECT_EQ(Ani(role).GetBool("IsRun"), c.run);
        EXPECT_FALSE(Ani(role).GetBool("IsAction"));
        AudioSource* steps = role.GetComponent<AudioSource>();
        ASSERT_NE(steps, nullptr);
        EXPECT_TRUE(steps->IsPlaying());
        EXPECT_FLOAT_EQ(steps->Pitch, c.pitch);
        ASSERT_NE(steps->Clip(), nullptr);
        EXPECT_EQ(steps->Clip()->Name(), c.clip);
        // Releasing the stick has to end both the move flag and the footstep sound; the source is
        // the same one that was playing above.
        Stick({0.0f, 0.0f});
        Step(3);
        EXPECT_FALSE(Ani(role).GetBool("IsMove"));
        EXPECT_FALSE(steps->IsPlaying());
    }
}

// Runs one role through a row per resource type and checks the flag, the action number, the sound
// and the log together. Loess is the odd one: given as a real resource it is refused, while
// resource id 0 at the end of the test digs it as the default.
TEST_F(AnimationAndFormTest, OperateAnimationsFollowTheResourceType) {
    struct Case {
        pbcomm::EResType type;
        bool started;
        int actionType;
        const char* clip;  // the sound, or null
    };
    const std::vector<Case> cases = {
        {pbcomm::Wood, true, 2, "cut_tree"}, {pbcomm::Stone, true, 1, "dig_loess"},
        {pbcomm::Insect, true, 1, "dig_loess"}, {pbcomm::Meat, true, 1, nullptr},
        {pbcomm::Water, true, 1, "drink_water"}, {pbcomm::Fruit, true, 1, nullptr},
        {pbcomm::Loess, false, 0, nullptr},
    };
    EnterIsland();
    Role& role = Local();
    AnimeController& anime = *role.AniController();
    // Meat comes from creatures: a dynamic resource.
    protocol::NatureResDynamic meat;
    meat.set_id(900);
    meat.set_resname("rabbit_meat");
    SendEvent(protocol::EvtNatureResAdd, meat);
    ASSERT_NE(Scene().NatureMng().GetRes(900), nullptr);
    // The type is set by hand so that the search in the loop below finds a Meat resource, whatever
    // type the event gave it.
    Scene().NatureMng().GetRes(900)->ResType = pbcomm::Meat;
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumName(c.type));
        // The loop does not stop at a match, so the last resource of the type is used. Which one
        // does not matter, since the expectations depend on the type.
        const BaseRes* found = nullptr;
        for (const auto& [id, handle] : Scene().NatureMng().Resources())
            if (const BaseRes* r = handle.Get(); r && r->ResType == c.type) found = r;
        ASSERT_NE(found, nullptr) << "the island has no such resource";
        const BaseRes& res = *found;
        // Both parameters still hold the previous case's values. Without the reset the Loess row,
        // which expects false and 0, would see the true and 1 left by Fruit.
        Ani(role).SetBool("IsAction", false);
        Ani(role).SetInteger("ActionType", 0);
        logs.Clear();
        // A mark in the sound log: Since(sounds) below returns what was played after this point,
        // so the clips of earlier cases do not count.
        std::size_t sounds = AudioSystem::Of(GetEngine()).Sounds().Count();
        EXPECT_EQ(anime.OnOperate(res.ResID, 0), c.started);
        EXPECT_EQ(Ani(role).GetBool("IsAction"), c.started);
        EXPECT_EQ(Ani(role).GetInteger("ActionType"), c.actionType);
        auto played = AudioSystem::Of(GetEngine()).Sounds().Since(sounds);
        if (c.clip) {
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0].Name, c.clip);
        } else {
            EXPECT_TRUE(played.empty());
        }
        // The message about a missing action must appear when the animation is refused and stay
        // away otherwise. The log was cleared for this case, so an older line cannot satisfy the
        // check.
        EXPECT_EQ(logs.Contains("没有设定动作Loess"), !c.started);
    }
    // No resource at all digs loess.
    Ani(role).SetBool("IsAction", false);
    EXPECT_TRUE(anime.OnOperate(0, 0));
    EXPECT_EQ(Ani(role).GetInteger("ActionType"), 1);
}

// Follows one spawned human through zombie, human, FormNone and an invalid value, with the number
// of live effects as the record of which calls did something. The counts add up because few frames
// pass until the long step at the end.
TEST_F(AnimationAndFormTest, FormChangesSwapMeshAndControllerWithTheirEffect) {
    EnterIsland();
    Spawn({Entity(20, "zombie", 20.0f, 20.0f), Entity(21, "role", 25.0f, 20.0f)});
    Role& zombie = *RoleOf(20);
    Role& human = *RoleOf(21);
    EXPECT_EQ(zombie.Form(), pbcomm::FormZombie);
    EXPECT_EQ(VisibleMeshes(zombie), std::vector<std::string>{"Models/zombie"});
    EXPECT_EQ(VisibleMeshes(human), std::vector<std::string>{"Models/human"});
    EXPECT_EQ(Ani(zombie).Controller()->Path, "Anim/Zombie");
    EXPECT_EQ(human.Form(), pbcomm::FormHuman);
    EXPECT_EQ(Ani(human).Controller()->Path, "Anim/Role");
    EXPECT_EQ(Effects("to_zombie_form") + Effects("to_human_form"), 0u) << "creation plays no effect";

    // Twice in a row: one zombie mesh, sized back to the template under the role's scale.
    human.ChangeForm(pbcomm::FormZombie);
    human.ChangeForm(pbcomm::FormZombie);
    // The frame lets a mesh replaced by the second call disappear before the children are counted.
    Step(1);
    FormComponent& form = *human.FormComp();
    EXPECT_EQ(human.Form(), pbcomm::FormZombie);
    ASSERT_NE(form.zombieMeshInstance.Get(), nullptr);
    std::size_t zombieMeshes = 0;
    for (const GameObject* child : human.GetGameObject().GetChildren())
        zombieMeshes += child->GetName() == "ZombieMesh" && !child->IsDestroyPending();
    EXPECT_EQ(zombieMeshes, 1u);
    const Transform& mesh = form.zombieMeshInstance.Get()->GetTransform();
    // The mesh is a child of the role, so its local scale is multiplied by the role's. Dividing
    // 1.5 by the role's scale cancels that: under a role scaled by 2 the mesh would get 0.75 and
    // still appear at 1.5.
    EXPECT_FLOAT_EQ(mesh.LocalScale().x, 1.5f / human.GetTransform().LocalScale().x);
    EXPECT_FLOAT_EQ(mesh.LocalPosition().y, -0.00403f);
    // The human mesh is switched off, not destroyed, so the way back to human can switch the same
    // object on again.
    EXPECT_FALSE(form.roleMeshInstance.Get()->ActiveSelf());
    EXPECT_EQ(Ani(human).Controller()->Path, "Anim/Zombie");
    EXPECT_EQ(form.CurrentAvatar(), "Models/zombie");
    // Changing to the form the role already has still plays the effect, so two calls give two
    // effects although there is one mesh.
    EXPECT_EQ(Effects("to_zombie_form"), 2u);

    // FormNone keeps the form and plays that form's effect; a value outside the enum is ignored.
    human.ChangeForm(pbcomm::FormHuman);
    Step(1);
    EXPECT_EQ(form.zombieMeshInstance.Get(), nullptr);
    EXPECT_TRUE(form.roleMeshInstance.Get()->ActiveSelf());
    EXPECT_EQ(Effects("to_human_form"), 1u);
    human.ChangeForm(pbcomm::FormNone);
    EXPECT_EQ(human.Form(), pbcomm::FormHuman);
    EXPECT_EQ(Effects("to_human_form"), 2u);
    human.ChangeForm(static_cast<pbcomm::ERoleForm>(7));
    EXPECT_EQ(human.Form(), pbcomm::FormHuman);
    EXPECT_EQ(Effects("to_human_form"), 2u);
    EXPECT_EQ(Ani(human).Controller()->Path, "Anim/Role");

    // The effects end by themselves after their particle duration.
    Step(150);
    EXPECT_EQ(Effects("to_zombie_form") + Effects("to_human_form"), 0u);
}

TEST_F(AnimationAndFormTest, TheLocalRolesFormReachesThePlayerAndAZombieEmptiesTheHand) {
    EnterIsland();
    Role& role = Local();
    ASSERT_EQ(SetHand(1), 1);
    int deselected = 0;
    // The handler empties the hand itself, as the check for prop 0 below relies on it. It captures
    // local variables by reference, which holds because the role does not call it after the test
    // body.
    role.SelectNoProp = [&] {
        ++deselected;
        role.AddPropInHand(nullptr);
    };
    role.ChangeForm(pbcomm::FormHuman);
    EXPECT_EQ(deselected, 0);
    role.ChangeForm(pbcomm::FormZombie);
    EXPECT_EQ(Client::Instance()->PlayerData()->Form, pbcomm::FormZombie);
    EXPECT_EQ(deselected, 1);
    EXPECT_EQ(role.curHandProp.Prop, 0);
    role.ChangeForm(static_cast<pbcomm::ERoleForm>(-3));
    EXPECT_EQ(Client::Instance()->PlayerData()->Form, pbcomm::FormZombie) << "an unknown form reached the player";
}

// V and C change the mesh and the animator controller directly. Form() has to stay human
// throughout, so code that asks for the form does not notice the swap.
TEST_F(AnimationAndFormTest, DeveloperKeysSwapTheMeshButNotTheForm) {
    EnterIsland();
    Role& role = Local();
    FormComponent& form = *role.FormComp();
    Keyboard& keys = Keyboard::Of(GetEngine());
    keys.Tap("V");
    Step(2);
    EXPECT_NE(form.zombieMeshInstance.Get(), nullptr);
    EXPECT_FALSE(form.roleMeshInstance.Get()->ActiveSelf());
    EXPECT_EQ(Ani(role).Controller()->Path, "Anim/Zombie");
    EXPECT_EQ(role.Form(), pbcomm::FormHuman);
    keys.Tap("C");
    Step(2);
    EXPECT_EQ(form.zombieMeshInstance.Get(), nullptr);
    EXPECT_TRUE(form.roleMeshInstance.Get()->ActiveSelf());
    EXPECT_EQ(Ani(role).Controller()->Path, "Anim/Role");
    EXPECT_EQ(role.Form(), pbcomm::FormHuman);
    // Both in one frame: C is tested first.
    keys.Tap("V");
    keys.Tap("C");
    Step(2);
    // The role already wore its human mesh, so the missing zombie mesh shows that V had no lasting
    // effect in that frame.
    EXPECT_EQ(form.zombieMeshInstance.Get(), nullptr);
}

TEST_F(AnimationAndFormTest, AnotherPlayersOperateAnimationPlaysWithoutARequest) {
    EnterIsland();
    Spawn({Entity(20, "role", 20.0f, 20.0f), Entity(21, "zombie", 22.0f, 20.0f)});
    const BaseRes* wood = nullptr;
    for (const auto& [id, handle] : Scene().NatureMng().Resources())
        if (const BaseRes* r = handle.Get(); r && r->ResType == pbcomm::Wood) wood = r;
    ASSERT_NE(wood, nullptr);
    protocol::OpAnime anime;
    anime.set_resid(wood->ResID);
    Relay(20, protocol::OperateAnime, anime);
    EXPECT_TRUE(Ani(*RoleOf(20)).GetBool("IsAction"));
    EXPECT_EQ(Ani(*RoleOf(20)).GetInteger("ActionType"), 2);
    Relay(21, protocol::OperateAnime, anime);
    EXPECT_TRUE(Ani(*RoleOf(21)).GetBool("IsAction"));
    // This call also lets 240 frames pass, 4 s at 60 per second. The check after it that the
    // action has ended depends on that time, so the two cannot change places.
    EXPECT_TRUE(OpsWithin(240).empty()) << "a remote role asked the server";
    EXPECT_FALSE(Ani(*RoleOf(20)).GetBool("IsAction")) << "the action did not end";
}

}  // namespace
}  // namespace sw::test
