// The game's own screens through the window: a message box made from the content's
// templates, painted with its Chinese title and text, closed by a click on its OK; and the
// shorewild program's --screenshot run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/App.h"
#include "audio/SoundTypes.h"
#include "platform/desktop/DesktopRunner.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTree.h"
#include "tests/desktop/PixelStats.h"
#include "ui/MsgBoxManager.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

std::optional<UiElement> ElementShowing(const World& world, const std::string& text) {
    for (const UiElement& e : UiTree::Elements(world)) {
        if (e.Kind == "text" && e.Label == text) return e;
    }
    return std::nullopt;
}

TEST(GameScreens, MessageBoxShowsItsChineseTextsAndClosesOnOk) {
    Screen::SetSize({800, 600});
    Engine engine;
    RegisterMsgBoxTypes(engine);
    RegisterSoundTypes(engine);
    engine.GetScenes().RegisterScene("Login", [](Engine&) {});
    engine.GetScenes().LoadScene("Login");
    DesktopOptions options;
    options.Window = {"test", 800, 600, false, false};
    DesktopRunner runner(engine, options);
    std::string error;
    ASSERT_TRUE(runner.Open(error)) << error;
    ASSERT_TRUE(runner.Frame(1.0 / 60));

    MsgBoxManager* boxes = MsgBoxManager::Instance();
    ASSERT_NE(boxes, nullptr);
    bool confirmed = false;
    boxes->ShowMsgBox(EMsgBoxType::Info, MsgParam("消  息", "网络连接失败,请检查网络", [&] { confirmed = true; }),
                      false);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(runner.Frame(1.0 / 60));  // the pop animation settles

    const Screenshot shot = runner.CaptureFrame();
    test::KeepShot(shot, "msgbox");
    for (const char* text : {"消  息", "网络连接失败,请检查网络", "确定"}) {
        const auto element = ElementShowing(engine.GetWorld(), text);
        ASSERT_TRUE(element) << text;
        const Rect r = element->ScreenRect;
        const int x = static_cast<int>(r.X), y = static_cast<int>(r.Y);
        const auto stats = test::Measure(shot, x, y, static_cast<int>(r.W), static_cast<int>(r.H), shot.Pixel(x + 1, y + 1));
        EXPECT_GT(stats.Distinct, 8u) << text;
        EXPECT_GT(stats.Differing, 150u) << text;
    }

    const auto ok = ElementShowing(engine.GetWorld(), "确定");
    ASSERT_TRUE(ok);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = static_cast<int>(ok->ScreenRect.X + ok->ScreenRect.W / 2);
    click.button.y = static_cast<int>(ok->ScreenRect.Y + ok->ScreenRect.H / 2);
    SDL_PushEvent(&click);
    click.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&click);
    ASSERT_TRUE(runner.Frame(1.0 / 60));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(boxes->CurrentMsgBox(), nullptr);
}

TEST(GameScreens, ProgramWritesTheScreenshotOfItsWindowAndExits) {
    const fs::path dir = fs::temp_directory_path() / ("shot-run-" + std::to_string(::getpid()));
    const std::string file = (dir / "window.png").string();
    const std::string profile = (dir / "profile").string();
    std::vector<std::string> args = {"shorewild", "--profile", profile, "--screenshot", file, "--frames", "5"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EQ(App::Main(static_cast<int>(argv.size()), argv.data()), 0);
    std::string error;
    const auto shot = Screenshot::LoadPng(file, error);
    ASSERT_TRUE(shot) << error;
    EXPECT_EQ(shot->Width(), 1280);
    EXPECT_EQ(shot->Height(), 720);

    // Without a display a screenshot cannot be taken: a clear error, not a crash.
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    fs::remove(file);
    EXPECT_EQ(App::Main(static_cast<int>(argv.size()), argv.data()), 2);
    EXPECT_FALSE(fs::exists(file));
    setenv("DISPLAY", display.c_str(), 1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sw
