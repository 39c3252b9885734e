// The game's own screens through the window: a message box made from the content's
// templates, painted with its Chinese title and text, closed by a click on its OK; and the
// shorewild program's --screenshot run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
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

    MsgBoxManager* boxes = MsgBoxManager::Instance(engine);
    ASSERT_NE(boxes, nullptr);
    bool confirmed = false;
    boxes->ShowMsgBox(EMsgBoxType::Info,
                      MsgParam("消  息", "网络连接失败,请检查网络", [&] { confirmed = true; }), false);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(runner.Frame(1.0 / 60));  // the pop animation settles

    const Screenshot shot = runner.CaptureFrame();
    test::KeepShot(shot, "msgbox");
    for (const char* text : {"消  息", "网络连接失败,请检查网络", "确定"}) {
        const auto element = ElementShowing(engine.GetWorld(), text);
        ASSERT_TRUE(element) << text;
        const Rect r = element->ScreenRect;
        const int x = static_cast<int>(r.X), y = static_cast<int>(r.Y);
        const auto stats =
            test::Measure(shot, x, y, static_cast<int>(r.W), static_cast<int>(r.H), shot.Pixel(x + 1, y + 1));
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
    std::vector<std::string> args = {"shorewild", "--profile", profile, "--screenshot",
                                     file,        "--frames",  "5"};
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

// Runs the program in its window until `target` ("Register" or "Lobby") has shown for a
// second, registering a name on the way to the lobby, then quits; the screenshot is of that
// screen. Returns the visible elements of the last frame (what the screenshot shows), or none
// when the program has no registration scene (a failure: the flow starts there).
struct ScreenRun {
    std::optional<std::vector<UiElement>> Elements;
    bool Reached = false;
    std::string LastScene;
};

ScreenRun RunUntilShown(const std::string& target, const fs::path& dir) {
    AppOptions options;
    options.ProfileDir = dir / "profile";
    options.Frames = 1200;  // a bound: 20 s of frames
    options.Screenshot = dir / (target + ".png");
    App app(options);
    Engine& engine = app.GetEngine();
    ScreenRun run;
    bool checked = false, typed = false;
    int shownFrames = 0;
    engine.AddSystem(EFramePhase::EndOfFrame, "ScreenProbe", [&] {
        if (!checked) {
            checked = true;
            if (!engine.GetScenes().HasScene("Register")) {
                engine.Quit();
                return;
            }
            run.Elements.emplace();
        }
        World& world = engine.GetWorld();
        run.LastScene = engine.GetScenes().GetActiveScene().Name;
        if (run.LastScene == "Register" && target == "Lobby" && !typed) {
            std::optional<UiElement> field, button;
            for (const UiElement& e : UiTree::Elements(world)) {
                if (e.Kind == "input" && !field) field = e;
                if (e.Kind == "button" && e.Interactable && !button) button = e;
            }
            if (field && button && UiTree::SetInput(world, field->Path, "岛民一号").Ok) {
                typed = UiTree::ClickPath(world, button->Path).Ok;
            }
        }
        if (run.LastScene != target) return;
        if (++shownFrames < 60) return;  // the screen settles: replies arrive, boxes pop
        run.Reached = true;
        *run.Elements = UiTree::Elements(world);
        engine.Quit();
    });
    EXPECT_EQ(app.Run(), 0);
    return run;
}

// Every visible text with Chinese in it is drawn: inked, anti-aliased pixels in its rectangle.
void ExpectChineseTextsDrawn(const std::vector<UiElement>& elements, const Screenshot& shot,
                             std::size_t atLeast) {
    std::size_t checked = 0;
    for (const UiElement& e : elements) {
        if ((e.Kind != "text" && e.Kind != "input") || e.Label.empty()) continue;
        if (std::none_of(e.Label.begin(), e.Label.end(),
                         [](char c) { return static_cast<unsigned char>(c) >= 0xE0; }))
            continue;
        const Rect r = e.ScreenRect;
        const int x = static_cast<int>(r.X), y = static_cast<int>(r.Y);
        const auto stats =
            test::Measure(shot, x, y, static_cast<int>(r.W), static_cast<int>(r.H), shot.Pixel(x, y));
        EXPECT_GT(stats.Distinct, 4u) << e.Path << " \"" << e.Label << "\"";
        EXPECT_GT(stats.Differing, 30u) << e.Path << " \"" << e.Label << "\"";
        ++checked;
    }
    EXPECT_GE(checked, atLeast);
}

TEST(GameScreens, RegistrationAndLobbyShowTheirChineseTexts) {
    const fs::path dir = fs::temp_directory_path() / ("screens-" + std::to_string(::getpid()));
    ScreenRun registration = RunUntilShown("Register", dir);
    if (!registration.Elements) fs::remove_all(dir);
    ASSERT_TRUE(registration.Elements) << "the program registered no \"Register\" scene";
    ASSERT_TRUE(registration.Reached) << "stuck in " << registration.LastScene;
    std::string error;
    auto shot = Screenshot::LoadPng((dir / "Register.png").string(), error);
    ASSERT_TRUE(shot) << error;
    test::KeepShot(*shot, "register");
    ExpectChineseTextsDrawn(*registration.Elements, *shot, 1);

    ScreenRun lobby = RunUntilShown("Lobby", dir);
    ASSERT_TRUE(lobby.Reached) << "stuck in " << lobby.LastScene;
    shot = Screenshot::LoadPng((dir / "Lobby.png").string(), error);
    ASSERT_TRUE(shot) << error;
    test::KeepShot(*shot, "lobby");
    ExpectChineseTextsDrawn(*lobby.Elements, *shot, 2);
    // The rooms of the content's room table are listed by name.
    const bool roomShown =
        std::any_of(lobby.Elements->begin(), lobby.Elements->end(), [](const UiElement& e) {
            for (const char* room : {"大乱斗", "团队战", "夺帽赛", "测试房"}) {
                if (e.Label.find(room) != std::string::npos) return true;
            }
            return false;
        });
    EXPECT_TRUE(roomShown);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sw
