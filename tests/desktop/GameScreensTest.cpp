// The game's own screens through the window: a message box made from the content's
// templates, painted with its Chinese title and text, closed by a click on its OK; and the
// shorewild program's --screenshot run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "RoomMsg.pb.h"
#include "app/App.h"
#include "audio/SoundTypes.h"
#include "config/Global.h"
#include "config/ResourceConfigSource.h"
#include "frontend/Lobby.h"
#include "frontend/LobbyLayout.h"
#include "frontend/UIMailPanel.h"
#include "net/Package.h"
#include "platform/desktop/DesktopRunner.h"
#include "platform/ui/RectMath.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTree.h"
#include "tests/desktop/GameWindow.h"
#include "tests/desktop/PixelStats.h"
#include "screens/MsgBoxManager.h"
#include "world/GameScene.h"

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
    test::GameWindow window;
    std::string error;
    ASSERT_TRUE(window.Open({800, 600}, "Login", [](Engine&) {}, false, error)) << error;
    Engine& engine = window.engine;
    DesktopRunner& runner = *window.runner;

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

bool RoomListed(World& world) {
    for (const UiElement& e : UiTree::Elements(world)) {
        if (e.Kind == "button" && e.Path.find("/RoomList/Content/") != std::string::npos) return true;
    }
    return false;
}

bool LocalRoleArrived(World& world) {
    const GameScene* scene = world.FindObjectOfType<GameScene>();
    return scene != nullptr && scene->LocalRole() != nullptr;
}

ScreenRun RunUntilShown(const std::string& target, const fs::path& dir, glm::ivec2 size = {1280, 720},
                        const std::string& shotName = {}) {
    AppOptions options;
    options.WindowWidth = size.x;
    options.WindowHeight = size.y;
    options.ProfileDir = dir / "profile";
    options.Frames = 1200;  // a bound: 20 s of frames
    options.Screenshot = dir / ((shotName.empty() ? target : shotName) + ".png");
    App app(options);
    Engine& engine = app.GetEngine();
    ScreenRun run;
    bool checked = false, typed = false, entered = false;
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
        if (run.LastScene == "Lobby" && target == "Island" && !entered) {
            // The first room of the list that takes players.
            for (const UiElement& e : UiTree::Elements(world)) {
                if (e.Kind == "button" && e.Interactable && e.Path.find("/RoomList/Content/") != std::string::npos) {
                    entered = UiTree::ClickPath(world, e.Path).Ok;
                    break;
                }
            }
        }
        if (run.LastScene == "Register" && target != "Register" && !typed) {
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
        // What the screen shows from the server's replies is waited for, however late they come
        // (the room list; the player's own role); the second of frames after it is for the
        // pop animations.
        if (target == "Lobby" && !RoomListed(world)) return;
        if (target == "Island" && !LocalRoleArrived(world)) return;
        if (++shownFrames < 60) return;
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
        if ((e.Kind != "text" && e.Kind != "input") || e.Label.empty() || !e.Visible) continue;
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

// The island's HUD in a landscape and a phone-shaped window: every control inside the screen,
// the movement and action controls apart from one another, its Chinese captions drawn.
TEST(GameScreens, IslandHudFitsLandscapeAndUprightScreens) {
    const fs::path dir = fs::temp_directory_path() / ("hud-screens-" + std::to_string(::getpid()));
    const std::string hud = "Island/Canvas/GameMainUI/";
    for (glm::ivec2 size : {glm::ivec2{1280, 720}, glm::ivec2{720, 1280}}) {
        const std::string name = "island-" + std::to_string(size.x) + "x" + std::to_string(size.y);
        SCOPED_TRACE(name);
        fs::remove_all(dir / "profile");
        ScreenRun run = RunUntilShown("Island", dir, size, name);
        ASSERT_TRUE(run.Reached) << "stuck in " << run.LastScene;
        std::string error;
        auto shot = Screenshot::LoadPng((dir / (name + ".png")).string(), error);
        ASSERT_TRUE(shot) << error;
        test::KeepShot(*shot, name);
        ExpectChineseTextsDrawn(*run.Elements, *shot, 5);
        std::map<std::string, Rect> rects;
        for (const UiElement& e : *run.Elements) rects[e.Path] = e.ScreenRect;
        const char* controls[] = {"Controls/Joystick", "Controls/AttackBtn", "Controls/OperateBtn", "Controls/BagBtn",
                                  "ExitBtn", "MallBtn", "SettingsBtn", "PlayerDetail"};
        for (const char* c : controls) {
            ASSERT_TRUE(rects.count(hud + c)) << c << " is not shown";
            const Rect r = rects[hud + c];
            EXPECT_TRUE(r.X >= 0 && r.Y >= 0 && r.X + r.W <= size.x && r.Y + r.H <= size.y) << c << " leaves the screen";
        }
        for (std::size_t i = 0; i < std::size(controls); ++i)
            for (std::size_t k = i + 1; k < std::size(controls); ++k) {
                const Rect overlap = RectMath::Intersect(rects[hud + controls[i]], rects[hud + controls[k]]);
                EXPECT_TRUE(overlap.W <= 0 || overlap.H <= 0) << controls[i] << " overlaps " << controls[k];
            }
        // The bag panel, which rises as the room starts, stays clear of every control, whether
        // up or down, and within the screen's width.
        const std::string bag = "Island/BagCanvas/BagPanel";
        ASSERT_TRUE(rects.count(bag)) << "the bag panel is not shown";
        EXPECT_TRUE(rects[bag].X >= 0 && rects[bag].X + rects[bag].W <= size.x) << "the bag panel leaves the screen";
        Rect reach = rects[bag];  // raised, it stands on the screen's bottom edge
        reach.Y = static_cast<float>(size.y) - reach.H;
        for (const char* c : controls) {
            const Rect overlap = RectMath::Intersect(rects[hud + c], reach);
            EXPECT_TRUE(overlap.W <= 0 || overlap.H <= 0) << "the bag panel covers " << c;
        }
    }
    fs::remove_all(dir);
}

// Rows [y0, y1) of a screenshot across [x0, x1) that are not `colour`: where something was
// drawn over a plain area.
std::size_t Drawn(const Screenshot& shot, int x0, int x1, int y0, int y1, std::uint32_t colour) {
    return test::Measure(shot, x0, y0, x1 - x0, y1 - y0, colour).Differing;
}

Rect RectAt(const World& world, const std::string& path) {
    auto e = UiTree::Find(world, path);
    EXPECT_TRUE(e) << path;
    return e ? e->ScreenRect : Rect{};
}

// The lobby with twelve sales notices and with forty rooms, in the window: the notices stay
// inside the mail panel's view and the rooms inside the room list, cut at the edges, and the
// wheel scrolls the list under the mouse.
TEST(GameScreens, LobbyListsThatOutgrowTheirPanelsStayInside) {
    test::GameWindow window;
    std::string error;
    ASSERT_TRUE(window.Open({1280, 720}, "Lobby", [](Engine& e) { LobbyLayout::BuildLobby(e); }, true, error))
        << error;
    DesktopRunner& runner = *window.runner;
    World& world = window.engine.GetWorld();
    Lobby* lobby = world.FindObjectOfType<Lobby>();
    ASSERT_NE(lobby, nullptr);
    const std::string back = "Lobby/Canvas/Background";

    // Twelve notices, as the mail panel makes them from a login reply.
    lobby->OnClickShowMailPanel();
    ASSERT_TRUE(runner.Frame(1.0 / 60));
    auto* mail = world.FindObjectOfType<UIMailPanel>();
    ASSERT_NE(mail, nullptr);
    for (int i = 0; i < 12; ++i) mail->AddItem(7, 100 + i);
    mail->itemPrefab->GetGameObject().SetActive(false);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(runner.Frame(1.0 / 60));
    Screenshot shot = runner.CaptureFrame();
    test::KeepShot(shot, "lobby-mail");

    const std::uint32_t backdrop = shot.Pixel(5, 170);  // between the player panel and the list
    const Rect panel = RectAt(world, back + "/MailPanel");
    const Rect view = RectAt(world, back + "/MailPanel/View");
    const Rect close = RectAt(world, back + "/MailPanel/CloseBtn");
    // Inside its rounded corner and border.
    const std::uint32_t paper = shot.Pixel(static_cast<int>(panel.X) + 20, static_cast<int>(panel.Y + panel.H) - 20);
    const int left = static_cast<int>(panel.X), right = static_cast<int>(panel.X + panel.W);
    // Below the panel and its drop shadow (12 px at this size) only the lobby's background;
    // inside it, between the view and the close button, only the panel's paper: no notice drawn
    // past its view.
    EXPECT_EQ(Drawn(shot, 0, 1280, static_cast<int>(panel.Y + panel.H) + 12, 720, backdrop), 0u);
    EXPECT_EQ(Drawn(shot, left + 2, right - 2, static_cast<int>(view.Y + view.H) + 1, static_cast<int>(close.Y) - 1,
                    paper),
              0u);
    // The notices are drawn in the view (red runs among them), and its scrollbar beside them.
    EXPECT_GT(Drawn(shot, static_cast<int>(view.X), static_cast<int>(view.X + view.W), static_cast<int>(view.Y),
                    static_cast<int>(view.Y + view.H), paper),
              500u);
    const auto* notices = UiTree::Find(world, back + "/MailPanel/View")->ScrollPart;
    ASSERT_TRUE(notices && notices->VerticalBar());
    const Rect thumb = notices->VerticalBar()->Thumb;
    EXPECT_NE(shot.Pixel(static_cast<int>(thumb.X + thumb.W / 2), static_cast<int>(thumb.Y + 2)), paper);

    // Forty rooms, scrolled part of a row with the wheel over the list: the rows at both
    // edges are cut there and nothing reaches the strips around the list.
    mail->OnClickClose();
    roommsg::LobbyInfo info;
    for (int id = 1; id <= 40; ++id) {
        auto* room = info.add_rooms();
        room->set_id(id);
        room->set_type(pbcomm::GTMelee);
    }
    const std::string bytes = info.SerializeAsString();
    lobby->SetRoomInfoPanel(Package(protocol::ReqRoomInfos, std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
    ASSERT_TRUE(runner.Frame(1.0 / 60));
    const Rect list = RectAt(world, back + "/RoomList");
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -3;
    wheel.wheel.preciseY = -3;
    wheel.wheel.mouseX = 300;
    wheel.wheel.mouseY = 400;
    SDL_PushEvent(&wheel);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(runner.Frame(1.0 / 60));
    const auto* rooms = UiTree::Find(world, back + "/RoomList")->ScrollPart;
    ASSERT_NE(rooms, nullptr);
    EXPECT_NEAR(rooms->Offset().y, 3 * rooms->WheelStep, 1e-3);
    shot = runner.CaptureFrame();
    test::KeepShot(shot, "lobby-rooms");

    const int top = static_cast<int>(list.Y), bottom = static_cast<int>(list.Y + list.H);
    EXPECT_EQ(Drawn(shot, 0, 1280, 161, top - 1, backdrop), 0u) << "above the list";
    EXPECT_EQ(Drawn(shot, 0, 1280, bottom + 1, 720, backdrop), 0u) << "below the list";
    // 120 pixels down: the second row (rooms 3 and 4, 100..184) shows from its 20th pixel at
    // the list's top, and the seventh row (600..684) is cut at the list's bottom.
    EXPECT_GT(Drawn(shot, static_cast<int>(list.X) + 2, static_cast<int>(list.X) + 40, top + 1, top + 10, backdrop), 300u);
    EXPECT_GT(Drawn(shot, static_cast<int>(list.X) + 2, static_cast<int>(list.X) + 40, bottom - 10, bottom - 1, backdrop),
              300u);
    const auto room3 = UiTree::Find(world, back + "/RoomList/Content/Room3");
    ASSERT_TRUE(room3);
    EXPECT_TRUE(room3->PartlyClipped());
    EXPECT_FALSE(UiTree::Find(world, back + "/RoomList/Content/Room2")->Visible);

    // A mouse drag that starts on a room moves the list with it and picks no room; a click
    // picks it (without a player state here the lobby takes the player for dead and offers
    // the restart panel).
    const auto mouse = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    };
    const std::string room7 = back + "/RoomList/Content/Room7";
    const Rect entry = RectAt(world, room7);
    const int x = static_cast<int>(entry.X + entry.W / 2), y = static_cast<int>(entry.Y + entry.H / 2);
    mouse(SDL_MOUSEBUTTONDOWN, x, y);
    mouse(SDL_MOUSEMOTION, x, y - 50);
    mouse(SDL_MOUSEMOTION, x, y - 100);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(runner.Frame(1.0 / 60));  // held still: no fling
    mouse(SDL_MOUSEBUTTONUP, x, y - 100);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(runner.Frame(1.0 / 60));
    EXPECT_NEAR(rooms->Offset().y, 3 * rooms->WheelStep + 100, 3.0);
    const std::string relive = back + "/RelivePanel";
    EXPECT_FALSE(UiTree::Find(world, relive)->Visible) << "the drag picked the room";
    const Rect now = RectAt(world, room7);
    mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(now.X + 10), static_cast<int>(now.Y + now.H / 2));
    mouse(SDL_MOUSEBUTTONUP, static_cast<int>(now.X + 10), static_cast<int>(now.Y + now.H / 2));
    ASSERT_TRUE(runner.Frame(1.0 / 60));
    EXPECT_TRUE(UiTree::Find(world, relive)->Visible) << "the click did not pick the room";
}

}  // namespace
}  // namespace sw
