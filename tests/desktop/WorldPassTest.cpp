// The world stage through the real window: terrain and sea where the camera says they are, a
// role's pixels at its projected point (and gone when it is hidden), the GPU-skinned hand where
// the pose puts it, particles drawn while they live, the picture right after a resize, and the
// frame within its triangle and draw-call budgets.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/desktop/DesktopRunner.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/WorldPass.h"
#include "platform/ui/RectTransform.h"
#include "platform/world/Animator.h"
#include "platform/world/MeshAsset.h"
#include "platform/world/SkinnedMeshRenderer.h"
#include "platform/world/WorldFacilities.h"
#include "tests/desktop/PixelStats.h"
#include "tests/desktop/WorldScene.h"

namespace sw {
namespace {

// Drives a real window through DesktopRunner, captures frames and judges them by their pixels.
// Open comes first in every test: it loads the scene, creates the runner and runs one frame, and
// that fills the pointers in the shared scene. World points are then projected through the scene's
// camera to find where to look in a picture. Except for the shore test, which classifies colours,
// and the budget test, which reads counters, the tests compare captures taken before and after one
// change. Frames advance by a fixed 1/60 s, so a number of frames is also a known span of game
// time.
struct Rgb {
    int R, G, B;
};

// Red is in the top byte, so 0x336699FF gives 51, 102, 153; the lowest byte is dropped.
Rgb RgbOf(std::uint32_t packed) {
    return {static_cast<int>(packed >> 24), static_cast<int>((packed >> 16) & 0xFF), static_cast<int>((packed >> 8) & 0xFF)};
}

// The lead of 40 over red keeps greys and pale tones out: (90, 120, 140) passes because 140 > 130,
// while (150, 170, 185) fails because 185 < 190.
bool Bluish(Rgb c) {
    return c.B > c.R + 40 && c.B > c.G;
}
// No colour passes both this and Bluish, since this needs green above blue and the other needs
// blue above green. A neutral grey fails both.
bool GroundColoured(Rgb c) {
    return c.G > c.B + 15 && c.R > c.B;  // grass or sand: never the sea's or the sky's blue
}

class WorldPassTest : public ::testing::Test {
protected:
    // Returns void because gtest's ASSERT macros need that. With `bare` the scene holds just
    // terrain and a camera, so LocalRole, Tree and Stump stay null.
    void Open(int width, int height, bool bare = false) {
        Screen::SetSize({static_cast<float>(width), static_cast<float>(height)});
        RegisterWorld(engine);
        RegisterMeshes(engine);
        // The callback fills `scene` when the load runs it, not here. The tests read
        // scene.LocalRole straight after Open, so the load has to be complete by the end of Open's
        // single frame.
        engine.GetScenes().RegisterScene("WorldFixture", [this, bare](Engine& e) {
            if (bare) {
                e.GetWorld().CreateGameObject("Terrain").AddComponent<TerrainComponent>();
                scene.Camera = &test::WorldScene::MakeCamera(e.GetWorld());
            } else {
                scene.Build(e);
            }
        });
        engine.GetScenes().LoadScene("WorldFixture");
        DesktopOptions options;
        options.Window = {"test", width, height, false, false};
        runner = std::make_unique<DesktopRunner>(engine, options);
        std::string error;
        ASSERT_TRUE(runner->Open(error)) << error;
        ASSERT_TRUE(runner->Frame(1.0 / 60));
    }
    // The step is fixed whatever the real speed: Frames(30) is half a second of animation and
    // Frames(120) two seconds.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(runner->Frame(1.0 / 60));
    }
    // The cast is to a reference, so a World stage holding some other pass type throws
    // std::bad_cast instead of yielding a null pointer.
    const WorldPass& Pass() const {
        return dynamic_cast<const WorldPass&>(*runner->GetRenderer().Pass(ERenderStage::World));
    }
    // The pixel at a world point, through the scene's camera (screenshot rows go down).
    std::uint32_t PixelAt(const Screenshot& shot, glm::vec3 world) const {
        const glm::vec3 p = scene.Camera->GetComponent<Camera>()->WorldToScreenPoint(world);
        // EXPECT, not ASSERT, because this function returns a value. A point behind the camera has
        // no meaningful pixel, so the colour read after a failure here says nothing.
        EXPECT_GT(p.z, 0) << "in front of the camera";
        const int x = std::clamp(static_cast<int>(p.x), 0, shot.Width() - 1);
        // Screen y grows upwards and picture rows grow downwards: at height 720, y = 0 is row 719
        // and y = 719 is row 0. The clamp makes a point outside the picture read an edge pixel.
        const int y = std::clamp(shot.Height() - 1 - static_cast<int>(p.y), 0, shot.Height() - 1);
        return shot.Pixel(x, y);
    }
    // The same flip as PixelAt but without the clamp, so a point off the picture keeps its true
    // offset; callers clamp the window they scan around it.
    glm::ivec2 ShotPoint(const Screenshot& shot, glm::vec3 world) const {
        const glm::vec3 p = scene.Camera->GetComponent<Camera>()->WorldToScreenPoint(world);
        return {static_cast<int>(p.x), shot.Height() - 1 - static_cast<int>(p.y)};
    }
    // Needs the window's GL context to be current on this thread, so it works only after Open. The
    // window system may apply the size late, hence polling for up to 200 x 5 ms, about a second.
    void Resize(int width, int height) {
        SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), width, height);
        for (int i = 0; i < 200 && runner->GetWindow().Size() != glm::ivec2(width, height); ++i) {
            SDL_PumpEvents();
            SDL_Delay(5);
        }
        // A size event with exactly these dimensions is queued by hand, so the runner gets one
        // whatever the window system has sent. The two frames after it give the runner time to
        // take it in.
        SDL_Event resized{};
        resized.type = SDL_WINDOWEVENT;
        resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        resized.window.data1 = width;
        resized.window.data2 = height;
        SDL_PushEvent(&resized);
        Frames(2);
    }

    Engine engine;
    test::WorldScene scene;
    // Declared last so that it is destroyed first, before the engine it was built on.
    std::unique_ptr<DesktopRunner> runner;
};

TEST_F(WorldPassTest, TerrainAndSeaShowTheirColoursWhereTheCameraLooks) {
    Open(1280, 720, /*bare=*/true);
    const auto* terrain = engine.GetWorld().FindObjectOfType<TerrainComponent>();
    ASSERT_TRUE(terrain && terrain->GetHeightmap());
    // Walk in from the south shore along the middle: the last deep water and the first dry,
    // grassy ground.
    float sea = -1, land = -1;
    // `sea` keeps moving to the latest deep sample until ground above 2 units ends the walk. If
    // deep water last shows at z = 20 and high ground first at 26, sea is 20 and land is 29.
    // Without a match they stay at -1 and the asserts below stop the test.
    for (float z = 0; z < 128; z += 0.5f) {
        const float h = terrain->SampleHeight(128, z);
        if (h < -0.8f) sea = z;
        if (h > 2.0f) {
            land = z + 3;
            break;
        }
    }
    ASSERT_GE(sea, 0) << "the island has a sea edge";
    ASSERT_GT(land, sea);
    // The camera goes 40 units up and tan(30 deg) x 40, about 23.1, back. Looking 60 degrees down,
    // its axis meets y = 0 at this very point, so the shore is in the middle of the picture.
    scene.PlaceCamera({128, 0, (sea + land) / 2});
    Frames(2);
    const Screenshot shot = runner->CaptureFrame();
    test::KeepShot(shot, "world_shore");
    const struct {
        const char* what;
        glm::vec3 at;
        bool (*expected)(Rgb);
    } cases[] = {
        {"sea", {128, 0, sea}, Bluish},
        {"sea to the side", {120, 0, sea - 1}, Bluish},
        {"land", {128, terrain->SampleHeight(128, land), land}, GroundColoured},
        {"land to the side", {134, terrain->SampleHeight(134, land + 1), land + 1}, GroundColoured},
    };
    for (const auto& c : cases) {
        const Rgb colour = RgbOf(PixelAt(shot, c.at));
        EXPECT_TRUE(c.expected(colour)) << c.what << ": " << colour.R << "," << colour.G << "," << colour.B;
    }
    EXPECT_GE(Pass().Stats().TerrainChunks, 1);
    EXPECT_LT(Pass().Stats().TerrainChunks, 64) << "chunks out of view are culled";
}

TEST_F(WorldPassTest, RolesStandTallEnoughAtTheirProjectedPointInBothOrientations) {
    Open(1280, 720);
    ASSERT_NE(scene.LocalRole, nullptr);
    const struct {
        int width, height;
    } sizes[] = {{1280, 720}, {720, 1280}};
    // The first size is the one Open used, so only the second pass resizes, turning the same
    // running window to portrait.
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        if (runner->GetWindow().Size() != glm::ivec2(size.width, size.height)) Resize(size.width, size.height);
        Frames(20);
        // 1280 x 720 gives 1.778 and 720 x 1280 gives 0.5625. A stale aspect would move the
        // projected points away from where the role is drawn.
        EXPECT_FLOAT_EQ(scene.Camera->GetComponent<Camera>()->Aspect(),
                        static_cast<float>(size.width) / static_cast<float>(size.height));
        const Screenshot shown = runner->CaptureFrame();
        ASSERT_EQ(shown.Width(), size.width);
        test::KeepShot(shown, "world_" + std::to_string(size.width) + "x" + std::to_string(size.height));
        // Hidden for one capture only, with no Frames call in between, so the role is what differs
        // between the two pictures.
        scene.LocalRole->SetActive(false);
        const Screenshot hidden = runner->CaptureFrame();
        scene.LocalRole->SetActive(true);

        // The role's pixels: where the two pictures differ, near its projected feet.
        const glm::vec3 feet = scene.LocalRole->GetTransform().Position();
        const glm::ivec2 at = ShotPoint(shown, feet);
        // top and bottom start inverted so that the first changed pixel sets both. Rows grow
        // downwards, so the head gives top and the feet give bottom.
        int top = shown.Height(), bottom = -1, changed = 0;
        for (int y = std::max(at.y - 200, 0); y < std::min(at.y + 40, shown.Height()); ++y)
            for (int x = std::max(at.x - 60, 0); x < std::min(at.x + 60, shown.Width()); ++x)
                if (shown.Pixel(x, y) != hidden.Pixel(x, y)) {
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    ++changed;
                }
        ASSERT_GT(changed, 0) << "the role is drawn near its projected point";
        // Both ends count: rows 300 to 359 are 60 pixels.
        EXPECT_GE(bottom - top + 1, 60) << "a role stands at least 60 pixels tall";
        // The lowest changed pixel is its feet or the blob shadow just under them.
        EXPECT_GE(bottom, at.y - 12) << "its feet reach its projected point";
        EXPECT_LE(bottom, at.y + 30) << "nothing of it hangs far below its projected point";
        // Comparing with the hidden picture avoids having to know the role's colours; 1.2 units
        // above the feet is well inside its body.
        EXPECT_NE(PixelAt(shown, feet + glm::vec3(0, 1.2f, 0)), PixelAt(hidden, feet + glm::vec3(0, 1.2f, 0)))
            << "its body covers the projected point of its chest";
    }
}

TEST_F(WorldPassTest, TheGpuSkinnedHandIsWhereThePosePutsIt) {
    Open(1280, 720);
    ASSERT_NE(scene.LocalRole, nullptr);
    auto* body = scene.LocalRole->Find("Body")->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(body, nullptr);
    // The chop swings the arm: at several moments the middle of the hand as the CPU skins it
    // must be covered by the model the GPU skinned, and the pictures of the moments differ.
    // The tree beside the role would hide the raised hand.
    if (scene.Tree) scene.Tree->SetActive(false);
    // SnapshotVertices is indexed alongside this mesh's vertices below, so the mesh must not be
    // swapped during the test.
    const MeshAsset& mesh = *body->GetMesh();
    const int handJoint = mesh.FindJoint("Hand.R");
    ASSERT_GE(handJoint, 0);
    std::vector<std::vector<std::uint8_t>> pictures;
    // Nine frames are 0.15 s, which puts the three moments at different points of the swing.
    for (int moment = 0; moment < 3; ++moment) {
        Frames(9);
        // Taken after the frames and before the capture, so that the CPU's positions and the GPU's
        // picture describe the same pose.
        const std::vector<glm::vec3> skinned = body->SnapshotVertices();
        glm::vec3 hand{0};
        int count = 0;
        for (std::size_t i = 0; i < skinned.size(); ++i) {
            const MeshVertex& v = mesh.Vertices()[i];
            // Vertices shared with the arm would pull the average towards the wrist. A first
            // weight of 0.7 on the hand counts; an even 0.5 split does not.
            if (v.Joints[0] == handJoint && v.Weights[0] > 0.5f) hand += skinned[i], ++count;
        }
        ASSERT_GT(count, 0) << "the hand has vertices of its own";
        hand /= static_cast<float>(count);
        const Screenshot shown = runner->CaptureFrame();
        scene.LocalRole->SetActive(false);
        const Screenshot hidden = runner->CaptureFrame();
        scene.LocalRole->SetActive(true);
        EXPECT_NE(PixelAt(shown, hand), PixelAt(hidden, hand)) << "moment " << moment << " clip "
                                                               << body->PoseClip() << " at " << body->PoseTime();
        pictures.push_back(shown.Rgba());
    }
    EXPECT_NE(pictures[0], pictures[1]) << "the pose moves the model";
    EXPECT_NE(pictures[1], pictures[2]);
}

// The rectangle of pixels where two pictures differ, within `around` of a point.
test::InkBox Changed(const Screenshot& a, const Screenshot& b, glm::ivec2 at, int around) {
    // The box starts inside out, so x1 is still -1 if nothing differs and the default box is
    // returned. Both pictures are read at the same coordinates and must be the same size.
    int x0 = a.Width(), y0 = a.Height(), x1 = -1, y1 = -1;
    for (int y = std::max(at.y - around, 0); y < std::min(at.y + around, a.Height()); ++y)
        for (int x = std::max(at.x - around, 0); x < std::min(at.x + around, a.Width()); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    if (x1 < 0) return {};
    // The limits are inclusive: columns 10 to 19 give a width of 10.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST_F(WorldPassTest, AFormChangeSwapsTheDrawnMeshAndADeathLaysTheBodyDown) {
    Open(1280, 720);
    ASSERT_NE(scene.LocalRole, nullptr);
    if (scene.Tree) scene.Tree->SetActive(false);
    auto* body = scene.LocalRole->Find("Body")->GetComponent<SkinnedMeshRenderer>();
    auto* animator = scene.LocalRole->GetComponent<Animator>();
    ASSERT_TRUE(body && animator);
    // Build left the role chopping. Half a second without the action lets it settle into standing
    // before its height is measured.
    animator->SetBool("IsAction", false);
    Frames(30);
    const glm::ivec2 feet = ShotPoint(runner->CaptureFrame(), scene.LocalRole->GetTransform().Position());
    const auto picture = [&] { return runner->CaptureFrame(); };
    const Screenshot human = picture();
    scene.LocalRole->SetActive(false);
    // This view without the role is the baseline for both the standing and the lying outline.
    const Screenshot empty = picture();
    scene.LocalRole->SetActive(true);

    // The form change puts the other model on the same body: it shows in the next frame.
    body->SetMesh("Models/zombie");
    Frames(1);
    const Screenshot zombie = picture();
    int recoloured = 0;
    const test::InkBox standing = Changed(human, empty, feet, 120);
    // Just the human's own outline is compared, so zombie pixels outside it do not count. Each
    // differing pixel adds 1.
    for (int y = standing.Y; y < standing.Y + standing.H; ++y)
        for (int x = standing.X; x < standing.X + standing.W; ++x) recoloured += human.Pixel(x, y) != zombie.Pixel(x, y);
    EXPECT_GT(recoloured, 200) << "the zombie's colours replace the human's";

    // Death: the clip plays to its end and the body lies on the ground, lower on the screen.
    animator->SetTrigger("IsDead");
    Frames(120);
    EXPECT_EQ(animator->CurrentStateName(), "Death");
    const test::InkBox lying = Changed(picture(), empty, feet, 120);
    ASSERT_GT(lying.W, 0) << "the body is still drawn";
    // Y is the top row and rows grow downwards, so a larger value means the highest part of the
    // body has sunk.
    EXPECT_GT(lying.Y, standing.Y + 15) << "its head no longer stands up: top " << lying.Y << " was " << standing.Y;
}

TEST_F(WorldPassTest, ParticlesAreDrawnWhileTheyLive) {
    Open(1280, 720);
    ASSERT_NE(scene.Stump, nullptr);
    auto* chips = scene.Stump->GetComponent<ParticleSystem>();
    ASSERT_NE(chips, nullptr);
    Frames(6);
    ASSERT_GT(chips->ParticleCount(), 0u);
    EXPECT_GT(Pass().Stats().Particles, 0);
    const Screenshot playing = runner->CaptureFrame();
    // Clearing removes live particles at once instead of letting them run out, so the next capture
    // can serve as the picture without chips.
    chips->Stop(/*clear=*/true);
    const Screenshot cleared = runner->CaptureFrame();
    // The count describes the last drawn frame, so it is read after the capture that follows the
    // clear.
    EXPECT_EQ(Pass().Stats().Particles, 0);
    const glm::ivec2 at = ShotPoint(playing, scene.Stump->GetTransform().Position());
    int changed = 0;
    for (int y = std::max(at.y - 120, 0); y < std::min(at.y + 60, playing.Height()); ++y)
        for (int x = std::max(at.x - 80, 0); x < std::min(at.x + 80, playing.Width()); ++x)
            if (playing.Pixel(x, y) != cleared.Pixel(x, y)) ++changed;
    EXPECT_GT(changed, 30) << "the chips fly around the stump";
}

TEST_F(WorldPassTest, APopulatedFrameKeepsItsBudgets) {
    Open(1280, 720);
    Frames(10);
    const WorldStats& stats = Pass().Stats();
    EXPECT_GE(stats.SkinnedMeshes, 4) << "two roles and two creatures";
    EXPECT_GE(stats.Meshes, 3) << "resources, the axe, the spear, the stump";
    EXPECT_GT(stats.Culled, 0) << "resources far away are culled";
    // The minimum counts above keep these limits from passing on a nearly empty scene.
    EXPECT_LE(stats.Triangles, 60000);
    EXPECT_LE(stats.DrawCalls, 120);
}

TEST_F(WorldPassTest, F4ShowsTheDeveloperOverlayWithTheFrameSplit) {
    Open(1280, 720);
    Frames(3);
    const Screenshot without = runner->CaptureFrame();
    // Press and release are queued together, then the frames run. SDL copies an event as it is
    // pushed, so the same struct can be reused.
    const auto pressF4 = [this] {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F4;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        Frames(3);
    };
    pressF4();
    ASSERT_TRUE(runner->OverlayShown());
    const Screenshot with = runner->CaptureFrame();
    test::KeepShot(with, "world_overlay");
    // The overlay's panel sits in the top-left corner; the rest of the picture is the world.
    int changed = 0;
    // The area is 292 x 52, or 15184 pixels, so 500 changes are about three percent of it.
    for (int y = 8; y < 60; ++y)
        for (int x = 8; x < 300; ++x) changed += with.Pixel(x, y) != without.Pixel(x, y);
    EXPECT_GT(changed, 500) << "the overlay's text and panel are drawn";
    EXPECT_EQ(with.Pixel(1000, 600), without.Pixel(1000, 600));
    const FrameTimes& times = runner->AverageFrameTimes();
    EXPECT_GT(times.World, 0);
    EXPECT_GT(times.Ui, 0);
    EXPECT_GT(times.Logic, 0);
    pressF4();
    EXPECT_FALSE(runner->OverlayShown()) << "F4 again hides it";
    // Timing goes off together with the overlay, so the frame times are read above while it is
    // still shown.
    EXPECT_FALSE(runner->GetRenderer().IsTimed()) << "play does not wait for the GPU";
}

}  // namespace
}  // namespace sw
