// What the driver's world answer tells of roles: velocity, speed, form, the visible mesh, the
// prop in hand and its object, the animator's parameters and state.
#include "app/driver/IslandWorldView.h"
#include "tests/role/RoleFixture.h"
#include "world/GameScene.h"
#include "world/Role.h"

namespace sw::test {
namespace {

using Json = nlohmann::json;

class RoleWorldViewTest : public RoleFixture {
protected:
    // Builds a new view on each call, so the result is a snapshot: take it again after stepping.
    // An id that is not found gives a null Json, on which a lookup such as ["form"] yields null
    // and fails the comparison instead of throwing.
    Json Of(int id) {
        IslandWorldView view(GetWorld());
        const Json answer = WorldJson(view.Current());
        for (const Json& e : answer["entities"])
            if (e.value("id", -1) == id) return e;
        return nullptr;
    }
};

TEST_F(RoleWorldViewTest, RolesAreDescribedAsTheyMoveHoldAndChange) {
    EnterIsland(10.0f, 30.0f);
    Spawn({Entity(20, "zombie", 20.0f, 20.0f)});
    Json local = Of(LocalId);
    ASSERT_TRUE(local.is_object());
    EXPECT_EQ(local["form"], "FormHuman");
    EXPECT_EQ(local["mesh"], "Models/human");
    EXPECT_EQ(local["handProp"], 0);
    EXPECT_TRUE(local["handObject"].is_null());
    EXPECT_EQ(local["velocity"], Json::array({0.0, 0.0, 0.0}));
    EXPECT_EQ(Of(20)["form"], "FormZombie");
    EXPECT_EQ(Of(20)["mesh"], "Models/zombie");

    SetHand(1);
    Local().UpdateSpeed(5.0f);
    // The stick's y is the world's z: direction (0, 1) at speed 5 gives the velocity (0, 0, 5)
    // checked below.
    Stick({0.0f, 1.0f});
    Step(3);
    local = Of(LocalId);
    EXPECT_EQ(local["handProp"], 1);
    EXPECT_EQ(local["handObject"], "stone_axe");
    EXPECT_EQ(local["speed"], 5.0);
    EXPECT_NEAR(local["velocity"][2].get<float>(), 5.0f, 1e-5f);
    EXPECT_EQ(local["anim"]["IsMove"], true);
    EXPECT_EQ(local["anim"]["IsRun"], false);
    EXPECT_EQ(local["anim"]["state"], "Walk");

    // The probe would go on pushing (0, 1) on every fixed step; without this reset IsMove could
    // not fall back to false after the change of form.
    Stick({0.0f, 0.0f});
    Local().ChangeForm(pbcomm::FormZombie);
    Step(3);
    local = Of(LocalId);
    EXPECT_EQ(local["form"], "FormZombie");
    EXPECT_EQ(local["mesh"], "Models/zombie");
    EXPECT_EQ(local["anim"]["IsMove"], false);
    EXPECT_TRUE(local["handObject"].is_null()) << "a zombie holds nothing";
}

}  // namespace
}  // namespace sw::test
