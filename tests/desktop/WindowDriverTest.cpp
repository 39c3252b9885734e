// The driver with the window: `shorewild --driver` on a display opens the window, takes the
// same JSON lines (frames on the window's clock) and photographs the next rendered frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/desktop/Screenshot.h"
#include "tests/e2e/DriverProcess.h"

namespace sw {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

TEST(WindowDriver, TakesRequestsInTheWindowAndWritesScreenshots) {
    const fs::path dir = fs::temp_directory_path() / ("window-driver-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    e2e::DriverProcess client(SHOREWILD_BIN, {"--driver", "--profile", (dir / "profile").string()});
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
    EXPECT_EQ(client.Quit(), 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sw
