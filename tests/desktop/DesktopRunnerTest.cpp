// The whole desktop backend on the private display: the UI tree painted into the window,
// pointer, touch, text and key input through pushed SDL events, resizing and closing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/desktop/DesktopRunner.h"
#include "platform/desktop/Renderer.h"
#include "platform/input/Keyboard.h"
#include "platform/ui/UiTree.h"
#include "tests/desktop/PixelStats.h"
#include "tests/desktop/UiFixture.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

std::uint32_t Pixel8(Color c) {
    const auto v = [](float f) { return static_cast<std::uint32_t>(std::lround(f * 255)); };
    return (v(c.R) << 24) | (v(c.G) << 16) | (v(c.B) << 8) | 0xFF;
}

class DesktopRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize({640, 360});
        engine.GetScenes().RegisterScene("Fixture", [this](Engine&) { ui.Build(); });
        engine.GetScenes().LoadScene("Fixture");
    }
    void Open(DesktopOptions options = {}) {
        options.Window = {"test", 640, 360, false, false};
        runner = std::make_unique<DesktopRunner>(engine, options);
        std::string error;
        ASSERT_TRUE(runner->Open(error)) << error;
    }
    Rect RectOf(const std::string& path) {
        auto e = UiTree::Find(engine.GetWorld(), "Fixture/Canvas/Panel/" + path);
        EXPECT_TRUE(e) << path;
        return e ? e->ScreenRect : Rect{};
    }
    glm::vec2 Centre(const std::string& path) {
        const Rect r = RectOf(path);
        return {r.X + r.W / 2, r.Y + r.H / 2};
    }
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    void Mouse(Uint32 type, glm::vec2 at) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(at.x);
        e.button.y = static_cast<int>(at.y);
        Push(e);
    }
    void Finger(Uint32 type, glm::vec2 at, SDL_FingerID id) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = at.x / 640.0f;
        e.tfinger.y = at.y / 360.0f;
        Push(e);
    }
    void Key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        Push(e);
        e.type = SDL_KEYUP;
        Push(e);
    }
    void Typed(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
        Push(e);
    }
    bool Frame() { return runner->Frame(1.0 / 60); }

    Engine engine;
    test::UiFixture ui{engine};
    std::unique_ptr<DesktopRunner> runner;
};

TEST_F(DesktopRunnerTest, ScreenshotRunPaintsTheUiTreeWithItsChineseTexts) {
    const fs::path file = fs::temp_directory_path() / ("ui-" + std::to_string(::getpid()) + ".png");
    DesktopOptions options;
    options.Frames = 3;
    options.Screenshot = file;
    Open(options);
    EXPECT_EQ(runner->Run(), 0);
    EXPECT_EQ(runner->FrameCount(), 3);
    std::string error;
    std::optional<Screenshot> shot = Screenshot::LoadPng(file.string(), error);
    ASSERT_TRUE(shot) << error;
    test::KeepShot(file, "ui-fixture");
    ASSERT_EQ(shot->Width(), 640);

    const std::uint32_t panel = Pixel8(test::UiFixture::kPanel);
    EXPECT_EQ(shot->Pixel(30, 335), panel) << "the panel is painted";
    // Texts: inked, with the many shades of anti-aliased glyphs, in their rectangles.
    for (const char* path : {"Prompt", "Mail", "Ok/Text", "Cancel/Text"}) {
        const Rect r = RectOf(path);
        const std::uint32_t background =
            path == std::string("Prompt") || path == std::string("Mail")
                ? panel
                : shot->Pixel(static_cast<int>(r.X) + 2, static_cast<int>(r.Y) + 2);
        const auto stats = test::Measure(*shot, static_cast<int>(r.X), static_cast<int>(r.Y),
                                         static_cast<int>(r.W), static_cast<int>(r.H), background);
        EXPECT_GT(stats.Distinct, 8u) << path;
        EXPECT_GT(stats.Differing, 100u) << path;
    }
    // The mail's tagged runs are red: red-dominant pixels in its rectangle.
    const Rect mail = RectOf("Mail");
    int red = 0;
    for (int y = static_cast<int>(mail.Y); y < mail.Y + mail.H; ++y)
        for (int x = static_cast<int>(mail.X); x < mail.X + mail.W; ++x) {
            const std::uint32_t p = shot->Pixel(x, y);
            red += static_cast<int>(p >> 24) > static_cast<int>((p >> 8) & 0xFF) + 80;
        }
    EXPECT_GT(red, 50);
    // The prompt carries no tag: no red in it.
    const Rect prompt = RectOf("Prompt");
    for (int y = static_cast<int>(prompt.Y); y < prompt.Y + prompt.H; ++y)
        for (int x = static_cast<int>(prompt.X); x < prompt.X + prompt.W; ++x) {
            const std::uint32_t p = shot->Pixel(x, y);
            ASSERT_LE(static_cast<int>(p >> 24), static_cast<int>((p >> 8) & 0xFF) + 8) << x << "," << y;
        }

    // Bar: 60 % filled from the left.
    const Rect bar = RectOf("Hunger");
    const int barY = static_cast<int>(bar.Y + bar.H / 2);
    EXPECT_EQ(shot->Pixel(static_cast<int>(bar.X + bar.W * 0.3f), barY), Pixel8(test::UiFixture::kGreen));
    EXPECT_EQ(shot->Pixel(static_cast<int>(bar.X + bar.W * 0.8f), barY), 0x000000FFu);
    // Cooldown: a quarter, clockwise from the top: the top-right quadrant only.
    const Rect cd = RectOf("Cooldown");
    EXPECT_EQ(shot->Pixel(static_cast<int>(cd.X + cd.W * 0.75f), static_cast<int>(cd.Y + cd.H * 0.25f)),
              0xFFFFFFFFu);
    EXPECT_EQ(shot->Pixel(static_cast<int>(cd.X + cd.W * 0.25f), static_cast<int>(cd.Y + cd.H * 0.25f)),
              panel);
    // Grid: five cells of 50 with 10 between, laid out by the grid.
    const Rect grid = RectOf("Grid");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(shot->Pixel(static_cast<int>(grid.X) + 25 + 60 * i, static_cast<int>(grid.Y) + 25),
                  0xE6B31AFFu)
            << i;
        if (i < 4) {
            EXPECT_EQ(shot->Pixel(static_cast<int>(grid.X) + 55 + 60 * i, static_cast<int>(grid.Y) + 25),
                      panel)
                << i;
        }
    }
    // The disabled button is faded towards the panel; the enabled one is not.
    const Rect ok = RectOf("Ok"), cancel = RectOf("Cancel");
    EXPECT_EQ(shot->Pixel(static_cast<int>(ok.X) + 3, static_cast<int>(ok.Y) + 3),
              Pixel8(test::UiFixture::kGreen));
    const std::uint32_t faded = shot->Pixel(static_cast<int>(cancel.X) + 3, static_cast<int>(cancel.Y) + 3);
    EXPECT_NE(faded, Pixel8(test::UiFixture::kGreen));
    EXPECT_LT(faded >> 16 & 0xFF, 0x99u) << "green fades towards the grey panel";
}

TEST_F(DesktopRunnerTest, PointerTouchTextAndKeysReachTheUi) {
    Open();
    std::vector<std::pair<std::string, bool>> keys;
    runner->SetKeySink([&](std::string_view key, bool down) { keys.emplace_back(key, down); });
    ASSERT_TRUE(Frame());

    // Mouse: held on the button it looks pressed (darker), released over it it clicks.
    const glm::vec2 okCentre = Centre("Ok");
    const Rect ok = RectOf("Ok");
    const std::uint32_t normal =
        runner->CaptureFrame().Pixel(static_cast<int>(ok.X) + 3, static_cast<int>(ok.Y) + 3);
    Mouse(SDL_MOUSEBUTTONDOWN, okCentre);
    ASSERT_TRUE(Frame());
    const std::uint32_t pressed =
        runner->CaptureFrame().Pixel(static_cast<int>(ok.X) + 3, static_cast<int>(ok.Y) + 3);
    EXPECT_LT(pressed >> 16 & 0xFF, normal >> 16 & 0xFF) << "pressed look is darker";
    EXPECT_EQ(ui.clicks, 0);
    Mouse(SDL_MOUSEBUTTONUP, okCentre);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(ui.clicks, 1);

    // A finger: down and up on the button clicks it too; on the disabled one nothing.
    Finger(SDL_FINGERDOWN, okCentre, 7);
    Finger(SDL_FINGERUP, okCentre, 7);
    Finger(SDL_FINGERDOWN, Centre("Cancel"), 8);
    Finger(SDL_FINGERUP, Centre("Cancel"), 8);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(ui.clicks, 2);

    // A key with no field focused goes to the developer keys.
    Key(SDLK_F1);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(keys, (std::vector<std::pair<std::string, bool>>{{"F1", true}, {"F1", false}}));
    EXPECT_TRUE(Keyboard::Of(engine).GetKeyUp("F1")) << "the engine's keyboard saw the press and the release";

    // A tap on the field focuses it and starts text input (the IME); typed Chinese lands in it.
    std::vector<std::string> changes;
    ui.input->OnValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    Mouse(SDL_MOUSEBUTTONDOWN, Centre("Name"));
    Mouse(SDL_MOUSEBUTTONUP, Centre("Name"));
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(SDL_IsTextInputActive());
    Typed("张三");
    Key(SDLK_BACKSPACE);
    Typed("丰");
    Key(SDLK_F2);  // typing: not a developer key
    ASSERT_TRUE(Frame());
    EXPECT_EQ(ui.input->Text(), "张丰");
    EXPECT_EQ(changes, (std::vector<std::string>{"张三", "张", "张丰"}));
    EXPECT_EQ(keys.size(), 2u);
    // The typed text is painted in the field.
    const Rect field = RectOf("Name");
    const auto stats =
        test::Measure(runner->CaptureFrame(), static_cast<int>(field.X), static_cast<int>(field.Y),
                      static_cast<int>(field.W), static_cast<int>(field.H), 0xFFFFFFFF);
    EXPECT_GT(stats.Differing, 100u);
    Key(SDLK_RETURN);
    ASSERT_TRUE(Frame());
    EXPECT_FALSE(SDL_IsTextInputActive()) << "Enter ends editing";
}

TEST_F(DesktopRunnerTest, ResizeRelaysTheUiOutAndCloseQuitsCleanly) {
    Open();
    ASSERT_TRUE(Frame());
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 800, 450);
    // The X server answers asynchronously; the frame loop also gets the pushed notice.
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.data1 = 800;
    resized.window.data2 = 450;
    for (int i = 0; i < 200 && runner->GetWindow().Size() != glm::ivec2(800, 450); ++i) {
        SDL_PumpEvents();
        SDL_Delay(5);
    }
    Push(resized);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(Screen::Size(), glm::vec2(800, 450));
    const Screenshot shot = runner->CaptureFrame();
    EXPECT_EQ(shot.Width(), 800);
    EXPECT_EQ(shot.Height(), 450);
    // The panel hangs from the top-left corner: still at (20, 20) and drawn there.
    EXPECT_EQ(shot.Pixel(30, 335), Pixel8(test::UiFixture::kPanel));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_FALSE(Frame()) << "the close button ends the loop";
    EXPECT_TRUE(engine.IsQuitRequested());
    EXPECT_EQ(runner->Run(), 0);
    runner.reset();  // window, context and ImGui go without a crash
}

}  // namespace
}  // namespace sw
