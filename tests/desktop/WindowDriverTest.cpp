// The driver with the window: `shorewild --driver` on a display opens the window, takes the
// same JSON lines (frames on the window's clock) and photographs the next rendered frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/desktop/Screenshot.h"
#include "tests/desktop/PixelStats.h"
#include "tests/e2e/DriverProcess.h"

namespace sw {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

TEST(WindowDriver, TakesRequestsInTheWindowAndWritesScreenshots) {
    const fs::path dir = fs::temp_directory_path() / ("window-driver-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A seeded room: the role starts at the same point of the start area each run, so the land
    // round it and the nearest resource are the same.
    e2e::DriverProcess client(SHOREWILD_BIN, {"--driver", "--room-seed", "1", "--profile", (dir / "profile").string()});
    ASSERT_TRUE(client.WaitForLog("window 1280x720")) << "the window opened\n" << client.Stderr();

    const Json stepped = client.Request({{"op", "step"}, {"frames", 10}});
    ASSERT_TRUE(stepped["ok"].get<bool>()) << stepped.dump();
    EXPECT_GE(stepped["frame"].get<int>(), 10);
    // The front end reaches its first screen on the window's clock, as in play.
    const Json shown = client.Request({{"op", "wait"}, {"until", {{"scene", "Register"}}}, {"timeout_s", 60}});
    ASSERT_TRUE(shown["held"].get<bool>()) << shown.dump() << "\n" << client.Stderr();
    const double before = shown["time"].get<double>();

    const fs::path file = dir / "register.png";
    const Json shot = client.Request({{"op", "screenshot"}, {"path", file.string()}});
    ASSERT_TRUE(shot["ok"].get<bool>()) << shot.dump();
    EXPECT_EQ(shot["width"], 1280);
    EXPECT_EQ(shot["height"], 720);
    EXPECT_GT(shot["time"].get<double>(), before) << "the picture is of a new frame";
    std::string error;
    const auto png = Screenshot::LoadPng(file.string(), error);
    ASSERT_TRUE(png) << error;
    EXPECT_EQ(png->Width(), 1280);

    const struct {
        Json request;
        const char* errorContains;
    } refused[] = {
        {{{"op", "screenshot"}}, "path"},
        {{{"op", "screenshot"}, {"path", ""}}, "path"},
        {{{"op", "screenshot"}, {"path", (dir / "missing" / "x.png").string()}}, "screenshot failed"},
    };
    for (const auto& c : refused) {
        const Json answer = client.Request(c.request);
        EXPECT_FALSE(answer["ok"].get<bool>()) << answer.dump();
        EXPECT_NE(answer.value("error", "").find(c.errorContains), std::string::npos) << answer.dump();
    }
    EXPECT_TRUE(client.Request({{"op", "scene"}})["ok"].get<bool>()) << "still answering";

    // Into a room: the picture is the island seen by the following camera, which keeps the
    // local role's feet at the middle of the screen.
    const Json inputs = client.Request({{"op", "ui"}});
    std::string field;
    for (const Json& e : inputs["elements"])
        if (e["kind"] == "input") field = e["path"].get<std::string>();
    ASSERT_FALSE(field.empty()) << inputs.dump();
    ASSERT_TRUE(client.Request({{"op", "input"}, {"path", field}, {"text", "海风"}})["ok"].get<bool>());
    ASSERT_TRUE(client.Request({{"op", "click"}, {"text", "注册"}})["ok"].get<bool>());
    ASSERT_TRUE(client.Request({{"op", "wait"}, {"until", {{"scene", "Lobby"}}}, {"timeout_s", 60}})["held"].get<bool>())
        << client.Stderr();
    std::string room;
    for (int tries = 0; tries < 100 && room.empty(); ++tries) {
        client.Request({{"op", "step"}, {"frames", 6}});
        const Json ui = client.Request({{"op", "ui"}});
        for (const Json& e : ui["elements"])
            if (e["kind"] == "button" && e["path"].get<std::string>().find("/RoomList/Content/") != std::string::npos)
                room = e["path"].get<std::string>();
    }
    ASSERT_FALSE(room.empty()) << client.Request({{"op", "ui"}}).dump() << "\n" << client.Stderr();
    ASSERT_TRUE(client.Request({{"op", "click"}, {"path", room}})["ok"].get<bool>());
    ASSERT_TRUE(client.Request({{"op", "wait"}, {"until", {{"scene", "Island"}}}, {"timeout_s", 60}})["held"].get<bool>())
        << client.Stderr();
    client.Request({{"op", "step"}, {"frames", 120}});
    // The bag rises as the room starts; lowered, only its bar along the bottom covers the land.
    ASSERT_TRUE(client.Request({{"op", "click"}, {"path", "Island/BagCanvas/BagPanel/MoveDownBtn"}})["ok"].get<bool>());
    client.Request({{"op", "step"}, {"frames", 40}});
    const fs::path island = dir / "island.png";
    ASSERT_TRUE(client.Request({{"op", "screenshot"}, {"path", island.string()}})["ok"].get<bool>());
    const auto picture = Screenshot::LoadPng(island.string(), error);
    ASSERT_TRUE(picture) << error;
    const auto rgb = [&](int x, int y) {
        const std::uint32_t p = picture->Pixel(x, y);
        return std::array<int, 3>{static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xFF),
                                  static_cast<int>((p >> 8) & 0xFF)};
    };
    const auto grassOrSand = [](std::array<int, 3> c) { return c[1] > c[2] + 15 && c[0] > c[2]; };
    // The start area is dry land all round the role: most of a patch round each point (a pebble
    // or a flower of the ground's scatter may lie on any one pixel).
    const auto mostlyLand = [&](int cx, int cy) {
        int land = 0, all = 0;
        for (int y = cy - 12; y <= cy + 12; y += 3)
            for (int x = cx - 12; x <= cx + 12; x += 3, ++all) land += grassOrSand(rgb(x, y)) ? 1 : 0;
        return land * 4 >= all * 3;
    };
    for (const auto& [x, y] : {std::pair{200, 600}, std::pair{1100, 650}, std::pair{640, 560}})
        EXPECT_TRUE(mostlyLand(x, y)) << x << "," << y;
    // The role stands on the middle: its body covers the points just above it.
    int rows = 0;
    for (int y = 300; y < 358; y += 4) {
        bool covered = false;
        for (int x = 628; x <= 652; x += 3) covered |= !grassOrSand(rgb(x, y));
        rows += covered;
    }
    EXPECT_GE(rows, 10) << "the local role is drawn standing on the middle of the screen";
    // The window's driver reads the room as the headless one does.
    const Json world = client.Request({{"op", "world"}});
    EXPECT_FALSE(world["localRole"].is_null()) << world.dump();
    EXPECT_FALSE(world["resources"].empty()) << world.dump();

    // Steered into the nearest tree's or rock's volume, the role's current resource is the one
    // the answer names, and the target ring is drawn on the ground under it.
    int target = 0;
    glm::vec3 targetAt(0);
    Json now = world;
    for (int tries = 0; tries < 80 && (target == 0 || now["curRes"] != target); ++tries) {
        glm::vec3 role(0);
        for (const Json& e : now["entities"])
            if (e.value("local", false)) role = {e["position"][0], e["position"][1], e["position"][2]};
        if (target == 0) {
            float best = 1e9f;
            for (const Json& r : now["resources"]) {
                if (!r.value("shown", false) || (r["type"] != "Wood" && r["type"] != "Stone")) continue;
                const glm::vec3 at{r["position"][0], r["position"][1], r["position"][2]};
                if (glm::distance(at, role) < best) {
                    best = glm::distance(at, role);
                    target = r["id"];
                    targetAt = at;
                }
            }
            ASSERT_NE(target, 0) << now.dump();
        }
        const glm::vec2 way = glm::vec2(targetAt.x - role.x, targetAt.z - role.z);
        const glm::vec2 stick = glm::length(way) > 1e-3f ? glm::normalize(way) : glm::vec2(0);
        client.Request({{"op", "pad"}, {"axis", "leftx"}, {"value", stick.x}});
        client.Request({{"op", "pad"}, {"axis", "lefty"}, {"value", stick.y}});
        client.Request({{"op", "step"}, {"frames", 6}});
        now = client.Request({{"op", "world"}});
    }
    client.Request({{"op", "pad"}, {"axis", "leftx"}, {"value", 0}});
    client.Request({{"op", "pad"}, {"axis", "lefty"}, {"value", 0}});
    client.Request({{"op", "step"}, {"frames", 10}});
    now = client.Request({{"op", "world"}});
    ASSERT_EQ(now["curRes"], target) << "the role reached the resource's volume\n" << now.dump();
    const fs::path marked = dir / "marked.png";
    ASSERT_TRUE(client.Request({{"op", "screenshot"}, {"path", marked.string()}})["ok"].get<bool>());
    const auto ringShot = Screenshot::LoadPng(marked.string(), error);
    ASSERT_TRUE(ringShot) << error;
    test::KeepShot(*ringShot, "island-target-ring");
    // Where the resource's foot is drawn, through the camera the answer describes (the island's
    // field of view, 27 degrees).
    const Json& cam = now["camera"];
    const glm::vec3 eye{cam["position"][0], cam["position"][1], cam["position"][2]};
    const float pitch = glm::radians(cam["pitch"].get<float>()), yaw = glm::radians(cam["yaw"].get<float>());
    const glm::vec3 forward{std::cos(pitch) * std::sin(yaw), -std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    const glm::mat4 viewProj = glm::perspectiveLH_NO(glm::radians(27.0f), 1280.0f / 720.0f, 0.3f, 1000.0f) *
                               glm::lookAtLH(eye, eye + forward, glm::vec3(0, 1, 0));
    const glm::vec4 clip = viewProj * glm::vec4(targetAt, 1.0f);
    const glm::vec2 foot{(clip.x / clip.w * 0.5f + 0.5f) * 1280.0f, (0.5f - clip.y / clip.w * 0.5f) * 720.0f};
    // The ring's warm yellow, counted around that point.
    // The middle is the median of the ring's pixels: the name beside the ring and a yellow
    // flower in the scatter share its colour, and the median does not follow a few of them.
    std::vector<float> ringX, ringY;
    int ringPixels = 0;
    // Rows within 110 px of the foot: the ring lies on the ground round it, and the guide's
    // notice above (the same yellow) stays out.
    for (int y = std::max(0, static_cast<int>(foot.y) - 110); y < std::min(720, static_cast<int>(foot.y) + 110); ++y)
        for (int x = std::max(0, static_cast<int>(foot.x) - 200); x < std::min(1280, static_cast<int>(foot.x) + 200); ++x) {
            const std::uint32_t p = ringShot->Pixel(x, y);
            const int r = static_cast<int>(p >> 24), g = static_cast<int>((p >> 16) & 0xFF), b = static_cast<int>((p >> 8) & 0xFF);
            if (r > 190 && g > 150 && b < 130 && r - b > 90) {
                ringX.push_back(static_cast<float>(x));
                ringY.push_back(static_cast<float>(y));
                ++ringPixels;
            }
        }
    ASSERT_GT(ringPixels, 40) << "the ring shows around the resource at " << foot.x << "," << foot.y;
    const auto median = [](std::vector<float>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const glm::vec2 middle{median(ringX), median(ringY)};
    EXPECT_LT(glm::distance(middle, foot), 60.0f) << "the ring is centred under the resource named as current: its middle at " << middle.x << "," << middle.y << ", the foot at " << foot.x << "," << foot.y;

    // The settings panel offers the graphics quality, medium by default.
    ASSERT_TRUE(client.Request({{"op", "click"}, {"text", "设置"}})["ok"].get<bool>());
    EXPECT_TRUE(client.Request({{"op", "wait"}, {"until", {{"text", "画面: 中"}}}, {"timeout_s", 10}})["held"].get<bool>());
    const fs::path panel = dir / "settings.png";
    ASSERT_TRUE(client.Request({{"op", "screenshot"}, {"path", panel.string()}})["ok"].get<bool>());
    test::KeepShot(panel, "island-settings");
    EXPECT_EQ(client.Quit(), 0);
    fs::remove_all(dir);
}

// On a display too, a content pack that is missing ends the program with the reason and a
// failure status before any window opens (it used to show an empty start-up screen).
TEST(WindowDriver, AMissingContentPackEndsBeforeTheWindowOpens) {
    const fs::path dir = fs::temp_directory_path() / ("window-no-pack-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const std::string mode : {"--driver", "--frames=600"}) {
        const std::string profile = (dir / "profile").string();
        e2e::DriverProcess run("/bin/sh", {"-c", "SHOREWILD_ASSETS=\"$1\" exec \"$0\" \"$2\" --profile \"$3\"",
                                           SHOREWILD_BIN, (dir / "no-pack").string(), mode, profile});
        EXPECT_EQ(run.Wait(30), 2) << mode << "\n" << run.Stderr();
        EXPECT_NE(run.Stderr().find("shorewild: cannot start: the content pack in " + (dir / "no-pack").string() +
                                    " is missing"),
                  std::string::npos)
            << mode << "\n" << run.Stderr();
        EXPECT_EQ(run.Stderr().find("window 1280x720"), std::string::npos) << mode << "\n" << run.Stderr();
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sw
