// The island's look at the quality levels, checked where a program can check it: a tree's
// shadow from the sun's map (high) falls on the ground on the side away from the sun, the sea is drawn
// around the island's edge on every side, a ground ring shows under the resource it marks, a
// hit mesh flashes, and what stands between the camera and the role fades. Each level's
// picture of the populated scene goes to the gallery folder (SHOREWILD_GALLERY_DIR, else the
// build's gallery/) to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/desktop/DesktopRunner.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/WorldPass.h"
#include "platform/world/Animator.h"
#include "platform/world/GraphicsQuality.h"
#include "platform/world/GroundRing.h"
#include "platform/world/MeshAsset.h"
#include "platform/world/MeshRenderer.h"
#include "platform/world/SkinnedMeshRenderer.h"
#include "platform/world/WorldFacilities.h"
#include "tests/desktop/WorldScene.h"

namespace sw {
namespace {

struct Rgb {
    double R = 0, G = 0, B = 0;
    double Luma() const { return 0.299 * R + 0.587 * G + 0.114 * B; }
};

class LookTest : public ::testing::Test {
protected:
    void Open(EGraphicsQuality quality, bool bare = false) {
        Screen::SetSize({1280, 720});
        RegisterWorld(engine);
        RegisterMeshes(engine);
        engine.Services().Get<GraphicsOptions>().Quality = quality;
        engine.GetScenes().RegisterScene("LookFixture", [this, bare](Engine& e) { scene.Build(e, !bare); });
        engine.GetScenes().LoadScene("LookFixture");
        DesktopOptions options;
        options.Window = {"look", 1280, 720, false, false};
        runner = std::make_unique<DesktopRunner>(engine, options);
        std::string error;
        ASSERT_TRUE(runner->Open(error)) << error;
        Frames(3);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(runner->Frame(1.0 / 60));
    }
    const WorldPass& Pass() const {
        return dynamic_cast<const WorldPass&>(*runner->GetRenderer().Pass(ERenderStage::World));
    }
    glm::vec3 Ground(float x, float z) {
        return {x, test::WorldScene::Ground(engine.GetWorld(), x, z), z};
    }
    // The mean colour of a 7 x 7-pixel patch around where `world` is drawn.
    Rgb Patch(const Screenshot& shot, glm::vec3 world) const {
        const glm::vec3 p = scene.Camera->GetComponent<Camera>()->WorldToScreenPoint(world);
        EXPECT_GT(p.z, 0) << "in front of the camera";
        const int cx = static_cast<int>(p.x), cy = shot.Height() - 1 - static_cast<int>(p.y);
        Rgb sum;
        int n = 0;
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x) {
                if (x < 0 || y < 0 || x >= shot.Width() || y >= shot.Height()) continue;
                const std::uint32_t c = shot.Pixel(x, y);
                sum.R += static_cast<double>(c >> 24);
                sum.G += static_cast<double>((c >> 16) & 0xFF);
                sum.B += static_cast<double>((c >> 8) & 0xFF);
                ++n;
            }
        EXPECT_GT(n, 0) << "on the screen";
        if (n > 0) sum = {sum.R / n, sum.G / n, sum.B / n};
        return sum;
    }
    // Keeps the picture in the gallery: SHOREWILD_GALLERY_DIR, else the build's gallery/.
    static void KeepInGallery(const Screenshot& shot, const std::string& name) {
        const char* set = std::getenv("SHOREWILD_GALLERY_DIR");  // NOLINT(concurrency-mt-unsafe): one thread
        std::string dir = set && *set ? set : "";
#ifdef SHOREWILD_GALLERY
        if (dir.empty()) dir = SHOREWILD_GALLERY;
#endif
        if (dir.empty()) return;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string error;
        EXPECT_TRUE(shot.SavePng((std::filesystem::path(dir) / (name + ".png")).string(), error)) << error;
    }

    Engine engine;
    test::WorldScene scene;
    std::unique_ptr<DesktopRunner> runner;
};

// The test's name for a level ("low", "medium", "high").
std::string LevelName(const ::testing::TestParamInfo<EGraphicsQuality>& level) {
    return GraphicsOptions::Name(level.param);
}

class LookLevels : public LookTest, public ::testing::WithParamInterface<EGraphicsQuality> {};

// The sun's shadow map is the high level's (medium keeps the blob shadows under what moves).
TEST_F(LookTest, ATreesShadowFallsOnTheGroundAwayFromTheSun) {
    Open(EGraphicsQuality::High);
    ASSERT_TRUE(scene.Tree) << "the layout has a tree";
    // The tree alone in view: the camera over it, the roles, creatures and effects put away.
    for (GameObject* other : {scene.LocalRole, scene.OtherRole, scene.Spear, scene.Stump})
        if (other) other->SetActive(false);
    for (GameObject* creature : scene.Creatures) creature->SetActive(false);
    const glm::vec3 tree = scene.Tree->GetTransform().Position();
    scene.PlaceCamera(tree);
    scene.Camera->GetComponent<Camera>()->Focus.reset();
    Frames(2);
    const Screenshot with = runner->CaptureFrame();
    KeepInGallery(with, "tree-shadow-high");
    scene.Tree->SetActive(false);
    Frames(2);
    const Screenshot without = runner->CaptureFrame();

    // Along the sun's way over the ground, past the trunk: the crown's shadow; the other way,
    // sunlit ground.
    const glm::vec3 sun = WorldPass::SunDirection();
    const glm::vec2 away = glm::normalize(glm::vec2(sun.x, sun.z));
    double shadowWith = 0, shadowWithout = 0, sunWith = 0, sunWithout = 0;
    for (const float d : {2.5f, 3.0f, 3.5f}) {
        const glm::vec3 shade = Ground(tree.x + away.x * d, tree.z + away.y * d);
        const glm::vec3 lit = Ground(tree.x - away.x * d, tree.z - away.y * d);
        shadowWith += Patch(with, shade).Luma();
        shadowWithout += Patch(without, shade).Luma();
        sunWith += Patch(with, lit).Luma();
        sunWithout += Patch(without, lit).Luma();
    }
    EXPECT_LT(shadowWith, 0.8 * shadowWithout) << "the tree darkens the ground on the side away from the sun";
    EXPECT_LT(shadowWith, 0.8 * sunWith) << "darker away from the sun than towards it";
    EXPECT_NEAR(sunWith, sunWithout, 0.05 * sunWithout) << "no shadow on the sun's side";
    EXPECT_GT(Pass().Stats().ShadowCasters, 0);
}

// What stands still is drawn into the sun's map once and kept: later frames draw only what
// moves into it. A still caster that moves is drawn again, and its shadow goes with it (a kept
// map that missed the move would leave the shadow where the tree stood).
TEST_F(LookTest, AStillCastersShadowIsKeptAndFollowsItWhenItMoves) {
    Open(EGraphicsQuality::High);
    ASSERT_TRUE(scene.Tree) << "the layout has a tree";
    for (GameObject* other : {scene.LocalRole, scene.OtherRole, scene.Spear, scene.Stump})
        if (other) other->SetActive(false);
    for (GameObject* creature : scene.Creatures) creature->SetActive(false);
    const glm::vec3 tree = scene.Tree->GetTransform().Position();
    scene.PlaceCamera(tree);
    scene.Camera->GetComponent<Camera>()->Focus.reset();
    Frames(3);
    const WorldStats& stats = Pass().Stats();
    EXPECT_GT(stats.ShadowCasters, 0);
    EXPECT_EQ(stats.ShadowCastersDrawn, 0) << "nothing moves: every caster's depth is kept";
    const Screenshot before = runner->CaptureFrame();

    // Across the sun's way over the ground, so the old and the new shadow do not overlap.
    const glm::vec3 sun = WorldPass::SunDirection();
    const glm::vec2 away = glm::normalize(glm::vec2(sun.x, sun.z));
    const glm::vec2 across(-away.y, away.x);
    const glm::vec3 moved = Ground(tree.x + across.x * 7.0f, tree.z + across.y * 7.0f);
    scene.Tree->GetTransform().SetPosition(moved);
    Frames(1);
    EXPECT_GT(stats.ShadowCastersDrawn, 0) << "the moving tree is drawn into the map";
    Frames(2);
    EXPECT_EQ(stats.ShadowCastersDrawn, 0) << "at rest again, kept again";
    const Screenshot after = runner->CaptureFrame();
    KeepInGallery(after, "tree-shadow-moved-high");

    double oldBefore = 0, oldAfter = 0, newBefore = 0, newAfter = 0;
    for (const float d : {2.5f, 3.0f, 3.5f}) {
        const glm::vec3 oldShade = Ground(tree.x + away.x * d, tree.z + away.y * d);
        const glm::vec3 newShade = Ground(moved.x + away.x * d, moved.z + away.y * d);
        oldBefore += Patch(before, oldShade).Luma();
        oldAfter += Patch(after, oldShade).Luma();
        newBefore += Patch(before, newShade).Luma();
        newAfter += Patch(after, newShade).Luma();
    }
    EXPECT_LT(oldBefore, 0.8 * oldAfter) << "the shadow has left where the tree stood";
    EXPECT_LT(newAfter, 0.8 * newBefore) << "the shadow lies beside where the tree stands now";
}

TEST_P(LookLevels, TheSeaIsDrawnAroundTheIslandsEdge) {
    Open(GetParam(), /*bare=*/true);
    const auto* terrain = engine.GetWorld().FindObjectOfType<TerrainComponent>();
    ASSERT_TRUE(terrain && terrain->GetHeightmap());
    // From the middle outwards on four sides: the last dry land and the first deep water.
    const struct {
        const char* Side;
        glm::vec2 Way;
    } sides[] = {{"south", {0, -1}}, {"north", {0, 1}}, {"west", {-1, 0}}, {"east", {1, 0}}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.Side);
        float land = -1, sea = -1;
        for (float r = 0; r < 128; r += 0.5f) {
            const float h = terrain->SampleHeight(128 + side.Way.x * r, 128 + side.Way.y * r);
            if (h > 2.0f) land = r;
            if (land >= 0 && h < -1.2f) {
                sea = r + 2;
                break;
            }
        }
        ASSERT_GE(land, 0);
        ASSERT_GT(sea, land) << "the island ends in the sea";
        const glm::vec2 mid = glm::vec2(128) + side.Way * ((land + sea) / 2);
        scene.PlaceCamera(Ground(mid.x, mid.y));
        Frames(2);
        const Screenshot shot = runner->CaptureFrame();
        KeepInGallery(shot, std::string("shore-") + side.Side + "-" + GraphicsOptions::Name(GetParam()));
        const glm::vec2 wet = glm::vec2(128) + side.Way * sea, dry = glm::vec2(128) + side.Way * (land - 2);
        const Rgb water = Patch(shot, {wet.x, 0.0f, wet.y});
        const Rgb ground = Patch(shot, Ground(dry.x, dry.y));
        EXPECT_GT(water.B, water.R + 30) << "sea blue beyond the shore";
        EXPECT_GT(ground.G, ground.B + 10) << "land inside it";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LookLevels,
                         ::testing::Values(EGraphicsQuality::Low, EGraphicsQuality::Medium, EGraphicsQuality::High),
                         LevelName);

// The populated scene at each level, kept for the gallery; each level draws within budget and
// only high draws the sun's shadow map.
TEST_F(LookTest, EachLevelDrawsThePopulatedSceneWithinItsBudgets) {
    Open(EGraphicsQuality::Low);
    for (const EGraphicsQuality q : {EGraphicsQuality::Low, EGraphicsQuality::Medium, EGraphicsQuality::High}) {
        SCOPED_TRACE(GraphicsOptions::Name(q));
        engine.Services().Get<GraphicsOptions>().Quality = q;
        Frames(2);
        const Screenshot shot = runner->CaptureFrame();
        KeepInGallery(shot, std::string("island-") + GraphicsOptions::Name(q));
        const WorldStats& stats = Pass().Stats();
        EXPECT_EQ(stats.Quality, q);
        EXPECT_EQ(stats.ShadowCasters > 0, q == EGraphicsQuality::High);
        EXPECT_LE(stats.DrawCalls, 120);
        EXPECT_LE(stats.Triangles, 80000);
    }
}

// A pond is drawn as water (blue at its middle, not the model's flat disc colour) at medium and
// high, and as the model at low, with no grass, flower or pebble showing through it; each kept
// for the gallery.
TEST_F(LookTest, APondIsWaterAtTheRichLevels) {
    Open(EGraphicsQuality::Low);
    const MeshRenderer* pond = nullptr;
    for (const MeshRenderer* mesh : engine.GetWorld().FindObjectsOfType<MeshRenderer>())
        if (mesh->GetMesh() && mesh->GetMesh()->Path() == "Models/pond") pond = mesh;
    ASSERT_NE(pond, nullptr) << "the layout has a pond";
    const glm::vec3 at = pond->GetTransform().Position();
    scene.PlaceCamera(at);
    scene.Camera->GetComponent<Camera>()->Focus.reset();
    for (const EGraphicsQuality q : {EGraphicsQuality::Low, EGraphicsQuality::Medium, EGraphicsQuality::High}) {
        SCOPED_TRACE(GraphicsOptions::Name(q));
        engine.Services().Get<GraphicsOptions>().Quality = q;
        Frames(2);
        const Screenshot shot = runner->CaptureFrame();
        KeepInGallery(shot, std::string("pond-") + GraphicsOptions::Name(q));
        const Rgb middle = Patch(shot, at + glm::vec3(0, 0.1f, 0));
        EXPECT_GT(middle.B, middle.R + 40) << "blue water at its middle";
        // Every pixel of the water inside its foam: blue above green (a tuft is green above blue,
        // a flower or pebble far from the water's colour).
        const Camera& camera = *scene.Camera->GetComponent<Camera>();
        int looked = 0, through = 0;
        for (float x = -4.2f; x <= 4.2f; x += 0.15f)
            for (float z = -4.2f; z <= 4.2f; z += 0.15f) {
                if (x * x + z * z > 4.2f * 4.2f) continue;
                const glm::vec3 p = camera.WorldToScreenPoint(at + glm::vec3(x, 0.08f, z));
                const int px = static_cast<int>(p.x), py = shot.Height() - 1 - static_cast<int>(p.y);
                if (px < 0 || py < 0 || px >= shot.Width() || py >= shot.Height()) continue;
                const std::uint32_t c = shot.Pixel(px, py);
                const int r = static_cast<int>(c >> 24), g = static_cast<int>((c >> 16) & 0xFF),
                          b = static_cast<int>((c >> 8) & 0xFF);
                ++looked;
                if (g > b || r + 40 > b) ++through;  // water: blue above green, little red
            }
        EXPECT_GT(looked, 1000);
        EXPECT_EQ(through, 0) << "pixels of the water that are not water";
    }
}

class EveryLevel : public LookTest, public ::testing::WithParamInterface<EGraphicsQuality> {};

// The target ring is laid on the ground around its object, in its colour, and only there.
TEST_P(EveryLevel, AGroundRingShowsAroundItsObject) {
    Open(GetParam());
    ASSERT_TRUE(scene.LocalRole);
    const glm::vec3 role = scene.LocalRole->GetTransform().Position();
    const glm::vec3 at = Ground(role.x + 5, role.z - 3);
    GameObject& marker = engine.GetWorld().CreateGameObject("Marker");
    auto& ring = marker.AddComponent<GroundRing>();
    ring.Radius = 1.6f;
    ring.Tint = {1.0f, 0.85f, 0.2f, 1.0f};
    marker.GetTransform().SetPosition(at);
    Frames(2);
    const Screenshot with = runner->CaptureFrame();
    EXPECT_EQ(Pass().Stats().Rings, 1);
    marker.SetActive(false);
    Frames(2);
    const Screenshot without = runner->CaptureFrame();
    EXPECT_EQ(Pass().Stats().Rings, 0);
    int yellower = 0;
    for (const glm::vec2 way : {glm::vec2{1, 0}, glm::vec2{-1, 0}, glm::vec2{0, 1}, glm::vec2{0, -1}}) {
        const glm::vec3 onRing = Ground(at.x + way.x * ring.Radius, at.z + way.y * ring.Radius);
        const Rgb a = Patch(with, onRing), b = Patch(without, onRing);
        if (a.R + a.G - 2 * a.B > b.R + b.G - 2 * b.B + 20) ++yellower;
    }
    EXPECT_GE(yellower, 3) << "the band shows on the ground around the object";
    const Rgb middleWith = Patch(with, Ground(at.x + 4.5f, at.z)), middleWithout = Patch(without, Ground(at.x + 4.5f, at.z));
    EXPECT_NEAR(middleWith.Luma(), middleWithout.Luma(), 3.0) << "nothing outside the ring";
}

// A hit creature flashes bright for a moment, then looks as before.
TEST_P(EveryLevel, AHitFlashesBrieflyThenFades) {
    Open(GetParam());
    ASSERT_FALSE(scene.Creatures.empty());
    GameObject* wolf = scene.Creatures.front();
    for (GameObject* c : scene.Creatures)
        if (auto* animator = c->GetComponent<Animator>()) animator->SetBool("IsMove", false);
    auto* mesh = wolf->GetComponentInChildren<SkinnedMeshRenderer>();
    ASSERT_TRUE(mesh);
    const glm::vec3 body = wolf->GetTransform().Position() + glm::vec3(0, 0.6f, 0);
    Frames(1);
    const double before = Patch(runner->CaptureFrame(), body).Luma();
    mesh->Flash(engine.GetTime().TimeSinceStart() + 1.0 / 60);  // from the next frame
    Frames(1);
    const double flashing = Patch(runner->CaptureFrame(), body).Luma();
    Frames(30);  // half a second: over
    const double after = Patch(runner->CaptureFrame(), body).Luma();
    EXPECT_GT(flashing, before + 25) << "brighter while it flashes";
    EXPECT_NEAR(after, before, 12) << "as before once it is over";
}

// A tree between the camera and the role is drawn half transparent, so the role shows through.
TEST_P(EveryLevel, WhatStandsBetweenTheCameraAndTheRoleFades) {
    Open(GetParam());
    ASSERT_TRUE(scene.LocalRole);
    const glm::vec3 role = scene.LocalRole->GetTransform().Position();
    // On the line of sight, about four units up it: in front of the role's chest.
    const glm::vec3 camera = scene.Camera->GetTransform().Position();
    const glm::vec3 onLine = role + glm::normalize(camera - role) * 5.0f;
    GameObject* tree = scene.Place(engine.GetWorld(), "NatureRes/tree", onLine.x, onLine.z, 0);
    ASSERT_TRUE(tree);
    Frames(2);
    EXPECT_GE(Pass().Stats().Faded, 1);
    scene.Camera->GetComponent<Camera>()->Focus.reset();
    Frames(2);
    EXPECT_EQ(Pass().Stats().Faded, 0) << "without a focus nothing fades";
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel,
                         ::testing::Values(EGraphicsQuality::Low, EGraphicsQuality::Medium, EGraphicsQuality::High),
                         LevelName);

}  // namespace
}  // namespace sw
