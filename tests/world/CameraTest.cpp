// The camera's projection and world-to-screen mapping of known points, in the UI's screen
// convention (origin bottom-left, y up), with the screen size giving the aspect.
#include "platform/world/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/RectTransform.h"
#include "platform/world/WorldFacilities.h"
#include "tests/platform/EngineFixture.h"

namespace sw {
namespace {

class CameraTest : public test::EngineTest {
protected:
    CameraTest() {
        RegisterWorld(*engine);
        previous = Screen::Size();
        Screen::SetSize({1280, 720});
    }
    ~CameraTest() override { Screen::SetSize(previous); }

    Camera& Make(glm::vec3 at, glm::vec3 euler, float fov) {
        GameObject& obj = engine->GetWorld().CreateGameObject("Main Camera");
        obj.GetTransform().SetPosition(at);
        obj.GetTransform().SetEulerAngles(euler);
        auto& camera = obj.AddComponent<Camera>();
        camera.FieldOfView = fov;
        return camera;
    }

    glm::vec2 previous{0};
};

TEST_F(CameraTest, KnownPointsLandWhereThePerspectiveSaysTheyShould) {
    // At the origin looking along +z with a 90 degree vertical field: at distance d the screen
    // spans d up and down and d x 16/9 left and right.
    Camera& camera = Make({0, 0, 0}, {0, 0, 0}, 90);
    const float aspect = 1280.0f / 720.0f;
    struct Case {
        glm::vec3 World;
        glm::vec3 Screen;
    } cases[] = {
        {{0, 0, 10}, {640, 360, 10}},
        {{0, 10, 10}, {640, 720, 10}},                 // top edge
        {{0, -5, 10}, {640, 180, 10}},                 // halfway down
        {{10 * aspect, 0, 10}, {1280, 360, 10}},       // right edge (+x is to the right)
        {{-5 * aspect, 5, 10}, {320, 540, 10}},
        {{0, 0, 2}, {640, 360, 2}},
    };
    for (const Case& c : cases) {
        const glm::vec3 s = camera.WorldToScreenPoint(c.World);
        EXPECT_NEAR(s.x, c.Screen.x, 1e-2f) << c.World.x << "," << c.World.y << "," << c.World.z;
        EXPECT_NEAR(s.y, c.Screen.y, 1e-2f) << c.World.x << "," << c.World.y << "," << c.World.z;
        EXPECT_NEAR(s.z, c.Screen.z, 1e-4f);
    }
    EXPECT_LT(camera.WorldToScreenPoint({0, 0, -5}).z, 0.0f);  // behind
    EXPECT_NEAR(camera.WorldToScreenPoint({3, 0, 0}).z, 0.0f, 1e-5f);
}

TEST_F(CameraTest, TheFollowCameraSeesItsRoleAtTheScreenCentre) {
    // 40 above and tan(30) x 40 behind the role, pitched 60 degrees down.
    const glm::vec3 role{10, 2, 30};
    const float back = std::tan(glm::radians(30.0f)) * 40.0f;
    Camera& camera = Make(role + glm::vec3(0, 40, -back), {60, 0, 0}, 60);
    const glm::vec3 s = camera.WorldToScreenPoint(role);
    EXPECT_NEAR(s.x, 640, 1e-2f);
    EXPECT_NEAR(s.y, 360, 1e-2f);
    EXPECT_NEAR(s.z, std::hypot(40.0f, back), 1e-3f);
    // A point further along +z is higher on the screen; one to the +x side is to the right.
    EXPECT_GT(camera.WorldToScreenPoint(role + glm::vec3(0, 0, 5)).y, 360);
    EXPECT_GT(camera.WorldToScreenPoint(role + glm::vec3(5, 0, 0)).x, 640);
}

TEST_F(CameraTest, AspectFollowsTheScreenAndTheMatricesAgree) {
    Camera& camera = Make({1, 2, 3}, {10, 20, 0}, 60);
    Screen::SetSize({800, 800});
    EXPECT_FLOAT_EQ(camera.Aspect(), 1.0f);
    const glm::vec3 p{4, -1, 12};
    const glm::vec4 clip = camera.ProjectionMatrix() * camera.ViewMatrix() * glm::vec4(p, 1);
    const glm::vec3 s = camera.WorldToScreenPoint(p);
    EXPECT_NEAR(s.x, (clip.x / clip.w * 0.5f + 0.5f) * 800, 1e-2f);
    EXPECT_NEAR(s.y, (clip.y / clip.w * 0.5f + 0.5f) * 800, 1e-2f);
    EXPECT_NEAR(s.z, clip.w, 1e-3f);  // perspective w is the distance along the view axis
}

TEST_F(CameraTest, MainCameraIsTheOneMarkedMainElseTheFirstActive) {
    Camera& first = Make({0, 0, 0}, {0, 0, 0}, 60);
    Camera& second = Make({0, 0, 0}, {0, 0, 0}, 60);
    EXPECT_EQ(Camera::FindMain(engine->GetWorld()), &first);
    second.Main = true;
    EXPECT_EQ(Camera::FindMain(engine->GetWorld()), &second);
    second.GetGameObject().SetActive(false);
    EXPECT_EQ(Camera::FindMain(engine->GetWorld()), &first);
}

}  // namespace
}  // namespace sw
