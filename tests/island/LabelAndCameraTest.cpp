// The camera before and after it has a role to follow, and the overhead labels: where a label
// starts, how it reaches its owner's head, when it hides, its colours and the info flash.
#include "app/IslandScene.h"
#include "hud/UIRoleTop.h"
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/world/Camera.h"
#include "tests/island/IslandFixture.h"
#include "world/AIEntity.h"
#include "world/CameraFollower.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "world/Role.h"

#include <glm/gtc/epsilon.hpp>

namespace sw::test {
namespace {

class LabelAndCameraTest : public IslandFixture {
protected:
    UIRoleTop& LabelOf(int id) { return *UIRoleTop::Of(*Registered(id)); }
    glm::vec2 HeadOnScreen(int id) {
        BaseEntity* e = Registered(id);
        glm::vec3 p = Camera::FindMain(GetWorld())->WorldToScreenPoint(e->GetTransform().Position() +
                                                                       glm::vec3(0, e->uiTopHeight, 0));
        return {p.x, p.y};
    }
};

TEST_F(LabelAndCameraTest, TheCameraWaitsAboveTheIslandUntilTheRoleExists) {
    gatemsg::RoleData player;
    player.set_playername("海风");
    EnterLobby(player);
    Client::Instance()->SetLocalRole(LocalId);
    GetEngine().GetScenes().LoadScene(IslandScene::Name);
    ASSERT_TRUE(StepUntilScene(IslandScene::Name));
    // The game data request is left unanswered here, so these frames run with the scene loaded and
    // no role in it.
    Step(3);
    const Transform& camera = GetWorld().FindObjectOfType<GameScene>()->GetTransform();
    EXPECT_TRUE(glm::all(glm::epsilonEqual(camera.Position(), glm::vec3(128.0f, 40.0f, 128.0f), 1e-3f)));
    EXPECT_NEAR(camera.EulerAngles().x, 60.0f, 1e-3f);
    EXPECT_NEAR(camera.EulerAngles().y, 0.0f, 1e-3f);
    EXPECT_FALSE(GetWorld().FindObjectOfType<GameScene>()->GetCameraFollower()->IsFollowing());
}

// Follows a role other than the local one, so the jump from one target to another shows up as a
// change in all the expected coordinates.
TEST_F(LabelAndCameraTest, ANewlyFollowedRoleHasTheCameraStraightAboveItUntilTheFrameEnds) {
    EnterIsland(10.0f, 30.0f);
    Spawn({Entity(20, "role", 50.0f, 60.0f)});
    CameraFollower& follower = *Scene().GetCameraFollower();
    const Transform& camera = Scene().GetTransform();
    follower.SetPlayerTransform(Registered(20)->GetGameObject());
    // Before any frame runs the camera is at a height of exactly 40, not 40 above the role, and
    // has no offset in z.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(camera.Position(), glm::vec3(50.0f, 40.0f, 60.0f), 1e-3f)));
    Step(1);
    // After the frame the height counts from the role: 2 + 0.5 + 40 = 42.5. The camera also steps
    // back by 40 / tan(60°) = 23.094, so that its pitch of 60 degrees points it at the role.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(
        camera.Position(), glm::vec3(50.0f, GroundY + RoleHeightOffset + 40.0f, 60.0f - 23.094f), 1e-3f)));
    // The followed role goes: the camera stays where it was.
    glm::vec3 last = camera.Position();
    // Removing the followed role takes its transform away, so the follower must cope with a target
    // that is gone and not jump back to the waiting place.
    Spawn({}, {20});
    Step(2);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(camera.Position(), last, 1e-4f)));
}

TEST_F(LabelAndCameraTest, ALabelFliesInToItsOwnersHeadAndKeepsItsColours) {
    EnterIsland(100.0f, 100.0f);
    Spawn({Entity(21, "wolf", 104.0f, 104.0f, "野狼"), Entity(20, "role", 96.0f, 102.0f, "阿强")});
    // Covers the three kinds of label together: the local role's, another role's and a creature's.
    for (int id : {LocalId, 20, 21}) {
        UIRoleTop& label = LabelOf(id);
        EXPECT_EQ(label.Owner(), Registered(id));
        EXPECT_FLOAT_EQ(label.height, Registered(id)->uiTopHeight);
        EXPECT_FLOAT_EQ(label.TopRoot()->GetTransform().LocalScale().x, 0.5f);
    }
    EXPECT_EQ(LabelOf(21).NameText()->Value, "野狼");
    // The creature's name is green while a role's keeps white, so the colour depends on the kind
    // of owner.
    EXPECT_EQ(LabelOf(21).NameText()->Color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(LabelOf(20).NameText()->Color, Color::White()) << "a role's label took another colour";
    EXPECT_FALSE(LabelOf(20).InfoText()->GetGameObject().ActiveSelf());

    // Far from the head at first, close within a few frames.
    glm::vec2 start = LabelOf(20).TopRoot()->ScreenPosition();
    // Measured before any further step, since the flight covers the distance within the eight
    // frames below.
    EXPECT_GT(glm::distance(start, HeadOnScreen(20)), 100.0f);
    Step(8);
    for (int id : {LocalId, 20, 21}) {
        EXPECT_TRUE(LabelOf(id).IsOnScreen()) << id;
        EXPECT_LT(glm::distance(LabelOf(id).TopRoot()->ScreenPosition(), HeadOnScreen(id)), 1.0f) << id;
    }
}

// A client nobody watches (one of many bots) skips what only the picture shows: its labels keep
// their texts but never glide onto the screen. Watched again, they fly in as usual.
TEST_F(LabelAndCameraTest, AnEngineNobodyWatchesKeepsLabelTextsButNoScreenPlaces) {
    EnterIsland(100.0f, 100.0f);
    // Switched off before the spawn, so role 20's label is created while nobody watches and has
    // had no frame in which to glide.
    GetEngine().SetPresented(false);
    Spawn({Entity(20, "role", 96.0f, 102.0f, "阿强")});
    const glm::vec2 start = LabelOf(20).TopRoot()->ScreenPosition();
    Step(8);
    EXPECT_EQ(LabelOf(20).NameText()->Value, "阿强");
    EXPECT_FALSE(LabelOf(20).IsOnScreen());
    // Exact equality is meant: the label must not have moved at all, not merely have stayed far
    // away.
    EXPECT_EQ(LabelOf(20).TopRoot()->ScreenPosition(), start);

    GetEngine().SetPresented(true);
    Step(8);
    EXPECT_TRUE(LabelOf(20).IsOnScreen());
    EXPECT_LT(glm::distance(LabelOf(20).TopRoot()->ScreenPosition(), HeadOnScreen(20)), 1.0f);
}

TEST_F(LabelAndCameraTest, ALabelHidesBehindTheCameraOrOffTheScreen) {
    EnterIsland(100.0f, 100.0f);
    Spawn({Entity(20, "role", 101.0f, 101.0f)});
    // Gives the new label time to reach the screen, otherwise the hidden states below would prove
    // nothing.
    Step(3);
    ASSERT_TRUE(LabelOf(20).IsOnScreen());
    struct Case {
        const char* what;
        float x, z;
    };
    // With the local role at z = 100 the camera hangs near 100 - 23.1 = 76.9, so z = 40 is on the
    // far side of it from the role, and x = 400 is 300 units to the side.
    for (const Case& c : {Case{"behind the camera", 100.0f, 40.0f}, Case{"far to the side", 400.0f, 100.0f}}) {
        Registered(20)->GetTransform().SetPosition({c.x, GroundY, c.z});
        Step(1);
        EXPECT_FALSE(LabelOf(20).IsOnScreen()) << c.what;
        EXPECT_FALSE(LabelOf(20).TopRoot()->GetGameObject().ActiveSelf()) << c.what;
    }
    Registered(20)->GetTransform().SetPosition({101.0f, GroundY, 101.0f});
    Step(1);
    // The label's root is only switched off while hidden, not destroyed, so one frame with the
    // owner back in view is enough to show it again.
    EXPECT_TRUE(LabelOf(20).TopRoot()->GetGameObject().ActiveSelf());
}

// The frame counts add up from the second ShowInfo: 27 frames are 0.45 s, 39 are 0.65 s, 79 are
// 1.32 s and 87 are 1.45 s.
TEST_F(LabelAndCameraTest, ASecondInfoRestartsTheFade) {
    EnterIsland();
    UIRoleTop& label = LabelOf(LocalId);
    Text& info = *label.InfoText();
    label.ShowInfo("-5", Color{1, 0, 0, 1});
    Step(18);  // 0.3 s
    label.ShowInfo("-7", Color{1, 0.5f, 0, 0.8f});
    Step(27);  // 0.45 s: still full
    EXPECT_EQ(info.Value, "-7");
    // By now 0.75 s have passed since the first info. A timer still running from it would have
    // begun to fade, as the check at 0.65 s below shows, so full alpha proves the restart. Full
    // means the 0.8 of the given colour, not 1.
    EXPECT_FLOAT_EQ(info.Color.A, 0.8f);
    Step(12);  // 0.65 s: one or two fade steps
    EXPECT_LT(info.Color.A, 0.8f);
    EXPECT_GT(info.Color.A, 0.5f);
    EXPECT_FLOAT_EQ(info.Color.G, 0.5f) << "only the alpha fades";
    Step(40);  // 1.32 s
    // Fading and hiding are separate: the object stays active until the fade has ended and is
    // switched off only then.
    EXPECT_TRUE(info.GetGameObject().ActiveSelf());
    Step(8);  // 1.45 s
    EXPECT_FALSE(info.GetGameObject().ActiveSelf());
}

}  // namespace
}  // namespace sw::test
