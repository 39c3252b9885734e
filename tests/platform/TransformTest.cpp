/*
 * Checks the transform maths: local and world values through a parent, LookAt, and the conversion
 * between Euler angles in degrees and quaternions. The expected values also fix the conventions:
 * forward is +Z, up is +Y, and a yaw of 90 degrees turns forward to +X.
 */
#include "EngineFixture.h"

#include <gmock/gmock.h>

namespace sw::test {
namespace {

// Compares by component with a tolerance, since rotations leave small float errors.
void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(EngineTest, WorldValuesFollowTheHierarchy) {
    auto& parent = world().CreateGameObject("Parent");
    auto& child = world().CreateGameObject("Child", &parent);
    parent.GetTransform().SetPosition({10, 0, 0});
    parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    child.GetTransform().SetLocalPosition({0, 0, 1});

    // Yaw 90 turns +Z to +X; scale 2 doubles the offset.
    ExpectNear(child.GetTransform().Position(), {12, 0, 0});
    ExpectNear(child.GetTransform().Forward(), {1, 0, 0});
    ExpectNear(child.GetTransform().LossyScale(), {2, 2, 2});

    // The way back from world to local: the offset from the parent is (0, 0, -4), undoing the yaw
    // makes it (4, 0, 0), and dividing by scale 2 gives (2, 0, 0).
    child.GetTransform().SetPosition({10, 0, -4});
    ExpectNear(child.GetTransform().LocalPosition(), {2, 0, 0});
    ExpectNear(parent.GetTransform().InverseTransformPoint(parent.GetTransform().TransformPoint({1, 2, 3})), {1, 2, 3});
}

TEST_F(EngineTest, LookAtPointsForwardAtTheTargetWithUpKeptUp) {
    auto& eye = world().CreateGameObject("Eye");
    eye.GetTransform().SetPosition({1, 1, 1});
    struct Case {
        glm::vec3 Target;
    };
    // The last target lies straight above the eye. Up can't stay upright there, so only the
    // forward direction is checked for it.
    for (const Case& c : {Case{{1, 1, 5}}, Case{{-3, 1, 1}}, Case{{4, 5, -2}}, Case{{1, 9, 1}}}) {
        eye.GetTransform().LookAt(c.Target);
        ExpectNear(eye.GetTransform().Forward(), glm::normalize(c.Target - glm::vec3(1, 1, 1)));
        if (c.Target.x != 1 || c.Target.z != 1) {
            EXPECT_GE(eye.GetTransform().Up().y, 0.0f);
        }
    }
    // A target at the eye's own position gives no direction to normalize, so the rotation must
    // stay exactly as it was.
    const glm::quat before = eye.GetTransform().Rotation();
    eye.GetTransform().LookAt({1, 1, 1});  // onto itself: no turn
    EXPECT_EQ(eye.GetTransform().Rotation(), before);
}

TEST(Transform, EulerAnglesRoundTrip) {
    for (glm::vec3 angles : {glm::vec3(0, 0, 0), glm::vec3(30, 0, 0), glm::vec3(0, 270, 0), glm::vec3(10, 20, 30),
                             glm::vec3(350, 100, 5)}) {
        const glm::quat q = Transform::FromEuler(angles);
        const glm::quat back = Transform::FromEuler(Transform::ToEuler(q));
        // Compares rotations, not angles, because different angles can describe the same turn. q
        // and -q are also the same rotation, hence the absolute value.
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << angles.x << " " << angles.y << " " << angles.z;
    }
    ExpectNear(Transform::ToEuler(Transform::FromEuler({0, 90, 0})), {0, 90, 0});
    ExpectNear(Transform::FromEuler({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
    // A negative pitch raises forward: -90 degrees turns +Z to +Y.
    ExpectNear(Transform::FromEuler({-90, 0, 0}) * glm::vec3(0, 0, 1), {0, 1, 0});
}

}  // namespace
}  // namespace sw::test
