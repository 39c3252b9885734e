// The shadow map's cover, worked out without GL: it holds the patch of light space the view
// needs, stays put while the view moves within its margin (so the still casters' map is kept),
// and covers from different places are the same size with their texels on one grid (so a kept
// caster's texels do not crawl when the cover follows the view).
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/desktop/ShadowMap.h"

namespace sw {
namespace {

const glm::vec3 kSun = glm::normalize(glm::vec3(0.65f, -1.0f, -0.25f));
constexpr float kMargin = 6.0f;
constexpr int kTexels = 1024;

// The island's camera over a role standing at `role`: 40 units up, 60 degrees down.
glm::mat4 IslandView(glm::vec3 role) {
    const glm::vec3 eye = role + glm::vec3(0, 40.0f, -std::tan(glm::radians(30.0f)) * 40.0f);
    return glm::perspective(glm::radians(27.0f), 16.0f / 9.0f, 0.3f, 1000.0f) * glm::lookAt(eye, role, glm::vec3(0, 1, 0));
}

ShadowMap::Region NeededAt(glm::vec3 role) {
    return ShadowMap::Needed(IslandView(role), role.y, 9.0f, kSun);
}

TEST(ShadowMapTest, TheCoverHoldsTheViewUntilItMovesPastTheMargin) {
    const glm::vec3 start{120, 2, 130};
    const ShadowMap::Region cover = ShadowMap::Cover(NeededAt(start), kMargin, kTexels);
    EXPECT_TRUE(cover.Contains(NeededAt(start)));
    struct Case {
        glm::vec3 Step;
        bool Kept;
    };
    const Case cases[] = {
        {{2, 0, 0}, true}, {{-3, 0, 2}, true}, {{0, 1, -3}, true},  // within the margin
        {{12, 0, 0}, false}, {{0, 0, -14}, false}, {{-9, 0, 9}, false},  // past it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.Step.x << ", " << c.Step.y << ", " << c.Step.z);
        EXPECT_EQ(cover.Contains(NeededAt(start + c.Step)), c.Kept);
    }
}

TEST(ShadowMapTest, CoversOfOneViewAreTheSameSizeOnOneTexelGrid) {
    const ShadowMap::Region a = ShadowMap::Cover(NeededAt({120, 2, 130}), kMargin, kTexels);
    const ShadowMap::Region b = ShadowMap::Cover(NeededAt({151.3f, 3.1f, 97.7f}), kMargin, kTexels);
    const glm::vec3 sizeA = a.Hi - a.Lo, sizeB = b.Hi - b.Lo;
    EXPECT_FLOAT_EQ(sizeA.x, sizeB.x);
    EXPECT_FLOAT_EQ(sizeA.y, sizeB.y);
    // A tree's point falls at the same place within its texel in either map: the maps' texel
    // grids are one grid, shifted by whole texels.
    const glm::mat4 lightA = ShadowMap::ViewProj(a, kSun), lightB = ShadowMap::ViewProj(b, kSun);
    for (const glm::vec3 p : {glm::vec3(131.7f, 4.2f, 118.9f), glm::vec3(140.05f, 2.5f, 111.3f)}) {
        const glm::vec4 inA = lightA * glm::vec4(p, 1.0f), inB = lightB * glm::vec4(p, 1.0f);
        for (const int axis : {0, 1}) {
            const float texelsA = (inA[axis] * 0.5f + 0.5f) * kTexels, texelsB = (inB[axis] * 0.5f + 0.5f) * kTexels;
            const float shift = texelsA - texelsB;
            EXPECT_NEAR(shift, std::round(shift), 0.05f) << "axis " << axis;
        }
    }
}

TEST(ShadowMapTest, TheMapsProjectionPutsTheViewsGroundInsideTheMap) {
    const glm::vec3 role{120, 2, 130};
    const glm::mat4 light = ShadowMap::ViewProj(ShadowMap::Cover(NeededAt(role), kMargin, kTexels), kSun);
    // The ground around the role and a treetop beside it, inside the map's clip volume.
    for (const glm::vec3 p : {role, role + glm::vec3(10, 0, 8), role + glm::vec3(-14, 0, -4), role + glm::vec3(6, 9, 12)}) {
        const glm::vec4 clip = light * glm::vec4(p, 1.0f);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_LT(std::abs(clip[axis] / clip.w), 1.0f) << "axis " << axis << " of " << p.x << ", " << p.z;
        }
    }
}

}  // namespace
}  // namespace sw
