#include "app/App.h"

#include "app/Autoplay.h"
#include "app/BotRunner.h"
#include "app/ContentPack.h"
#include "app/IntegratedServer.h"
#include "app/IslandScene.h"
#include "app/driver/Driver.h"
#include "app/driver/GameQueries.h"
#include "app/driver/IslandWorldView.h"
#include "audio/SoundTypes.h"
#include "frontend/FrontendScenes.h"
#include "net/BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/store/Profile.h"
#include "platform/world/MeshAsset.h"
#include "platform/world/WorldFacilities.h"
#include "screens/GameSettings.h"
#include "screens/MsgBoxManager.h"
#ifdef SHOREWILD_HAS_DESKTOP
#include "platform/desktop/DesktopRunner.h"
#endif

#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace sw {

namespace {

// Set by SIGINT/SIGTERM; the main loop turns it into a clean quit at the next frame.
std::atomic<bool> stopSignal{false};

extern "C" void OnStopSignal(int) { stopSignal = true; }

}  // namespace

int App::Main(int argc, char** argv) {
    AppOptions options;
    if (auto exitCode = AppOptions::Parse(argc, argv, options)) return *exitCode;
    App app(std::move(options));
    return app.Run();
}

App::App(AppOptions appOptions) : options(std::move(appOptions)), engine(std::make_unique<Engine>()) {}

App::~App() = default;

void App::RegisterFacilities(Engine& target) {
    // Component types templates may name: UI, audio, sound and message boxes.
    RegisterMsgBoxTypes(target);
    RegisterSoundTypes(target);
    // The 3D world: terrain, trigger volumes, animators, particles, camera.
    RegisterWorld(target);
    // Models (".glb"), static and skinned mesh renderers; animators take clip lengths from them.
    RegisterMeshes(target);
    // Quit cleanly on Ctrl-C or a termination request.
    target.AddSystem(EFramePhase::Input, "StopSignal", [&target] {
        if (stopSignal) target.Quit();
    });
}

bool App::StopRequested() { return stopSignal; }

void App::RegisterScenes(Engine& target, const BuildSettings& settings) {
    SceneManager& scenes = target.GetScenes();
    // Start-up, loading, registration, login, lobby and the island.
    FrontendScenes::RegisterAll(target, settings);
    // The island replaces the front-end's placeholder of the same name.
    IslandScene::Register(target);
    // Shown instead of the start-up scene when the integrated server cannot run: the player
    // learns why, and OK ends the program (there is nothing to connect to).
    scenes.RegisterScene(ServerFailedScene, [](Engine& e) {
        MsgBoxManager* boxes = MsgBoxManager::Instance(e);
        if (!boxes) return;
        boxes->ShowMsgBox(EMsgBoxType::Info,
                          MsgParam("提示", "本地服务器启动失败,请查看日志后重启游戏", [&e] { e.Quit(); }), false);
    });
}

int App::Run() {
    std::error_code ec;
    std::filesystem::create_directories(options.ProfileDir, ec);
    if (ec) {
        Log::Error("Profile folder " + options.ProfileDir.string() + ": " + ec.message());
        return 1;
    }
    std::filesystem::permissions(options.ProfileDir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    {
        // The program's own engine (the bots bring their own) keeps the profile.
        Engine::Scope startUp(*engine);
        Profile::Select(options.ProfileDir);
        // The graphics quality: the command line's choice is kept like the panel's.
        GameSettings settings = GameSettings::Load();
        if (options.Graphics && *options.Graphics != settings.Graphics) {
            settings.Graphics = *options.Graphics;
            settings.Save();
        }
        settings.ApplyGraphics(*engine);
        Log::Info(std::string("graphics quality: ") + GraphicsOptions::Name(settings.Graphics));
    }

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    // A pack that cannot be used would leave the player a blank screen: say so and stop, in
    // every mode, before a server or a window starts.
    if (auto problem = ContentPack::Check(engine->GetResources())) {
        Log::Error("shorewild: cannot start: " + *problem);
        return BadSetUpExit;
    }

    RegisterFacilities(*engine);
    // The server first: the scenes are registered with the settings that point at it.
    const bool serverReady = UseServer();
    int exitCode = 0;
    if (options.Bots > 0) {
        // The bots bring engines of their own; this one is never stepped.
        if (!serverReady) {
            Log::Error("the integrated server could not start: no bots run");
            exitCode = 3;
        } else {
            BotRunOptions run;
            run.Count = options.Bots;
            run.Threads = options.BotThreads > 0 ? options.BotThreads : BotRunOptions::DefaultThreads();
            run.PlayTime = options.BotTime.value_or(BotRunOptions{}.PlayTime);
            run.TimeLimit = options.TimeLimit;
            run.FrameDt = options.FrameDt;
            run.Paced = !options.Fast;
            run.ProfileDir = options.ProfileDir;
            exitCode = BotRunner(buildSettings, run, std::cout).Run();
        }
        engine.reset();
        if (integratedServer) integratedServer->Stop();
        return exitCode;
    }
    RegisterScenes(*engine, buildSettings);
    std::string startScene = serverReady ? StartScene : ServerFailedScene;
    engine->GetScenes().LoadScene(startScene);
    exitCode = options.Headless ? RunHeadless() : RunDesktop();
    // The scenes go first, so the hub closes its connection before the server stops.
    engine.reset();
    if (integratedServer) integratedServer->Stop();
    return exitCode;
}

bool App::UseServer() {
    BuildSettingsOverrides overrides;
    overrides.ReplyTimeout = options.ReplyTimeout;
    if (!options.WebBase.empty()) {
        overrides.WebServiceBase = options.WebBase;
    } else {
        integratedServer = std::make_unique<IntegratedServer>();
        if (auto failure =
                integratedServer->Start(options.ProfileDir, engine->GetResources().Root(), options.RoomSeed)) {
            integratedServer.reset();
            return false;
        }
        // Discovery and the built-in gate both name the server of this run.
        overrides.WebServiceBase = integratedServer->WebServiceBase();
        overrides.DefaultGateAddress = integratedServer->GateAddress();
    }
    std::optional<std::filesystem::path> settingsFile;
    if (!options.SettingsFile.empty()) settingsFile = options.SettingsFile;
    buildSettings = BuildSettings::Load(overrides, settingsFile, options.ProfileDir);
    return true;
}

int App::RunHeadless() {
    HeadlessRunner runner(*engine, options.FrameDt, !options.Fast);
    if (options.Driver) {
        Driver driver(*engine, runner);
        IslandWorldView island(engine->GetWorld());
        AddGameQueries(driver, [&island] { return island.Current(); });
        return driver.Run(std::cin, std::cout);
    }
    // Without the driver nothing reads what the screen would show.
    engine->SetPresented(false);
    if (options.Autoplay) {
        // A bounded tour: a failure box or the time limit ends it with an error instead of running
        // forever.
        Autoplay player(*engine, std::cout, options.TimeLimit, options.BotTime.value_or(Autoplay::DefaultPlayTime));
        runner.Run(options.Frames);
        if (!player.Finished() && player.FailureSummary().empty()) Log::Error("Autoplay did not finish the tour");
        return player.ExitCode();
    }
    const std::int64_t frames = runner.Run(options.Frames);
    Log::Info("Stopped after " + std::to_string(frames) + " frames");
    return 0;
}

// Without a window the player still sees the game go: the built-in player takes over, unless
// the command line asked for the driver.
int App::RunHeadlessFallback() {
    if (!options.Driver) options.Autoplay = true;
    return RunHeadless();
}

int App::RunDesktop() {
#ifdef SHOREWILD_HAS_DESKTOP
    const bool screenshot = !options.Screenshot.empty();
    if (!DesktopRunner::DisplayAvailable()) {
        if (screenshot) {
            Log::Error("--screenshot needs a display (DISPLAY or WAYLAND_DISPLAY; xvfb-run gives one)");
            return 2;
        }
        Log::Info(options.Driver ? "No display: the driver runs headless"
                                 : "No display: playing headless and printing what happens");
        return RunHeadlessFallback();
    }
    DesktopOptions desktop;
    desktop.FontPath = options.FontPath;
    desktop.Window.Width = options.WindowWidth;
    desktop.Window.Height = options.WindowHeight;
    desktop.Frames = options.Frames;
    desktop.Screenshot = options.Screenshot;
    desktop.ScreenshotFrameDt = options.FrameDt;
    // The driver paces its frames itself (to at least 1/60 s), as in play.
    if (options.Driver) desktop.Window.VSync = false;
    DesktopRunner runner(*engine, desktop);
    std::string error;
    if (!runner.Open(error)) {
        if (screenshot) {
            Log::Error("No window: " + error);
            return 2;
        }
        Log::Error("No window (" + error + "): playing headless and printing what happens");
        return RunHeadlessFallback();
    }
    if (options.Driver) return RunWindowDriver(runner);
    // A player's window opens the download page in the browser; tests and headless runs only
    // record the request.
    if (!screenshot) Device::SetBrowserMode(EBrowserMode::Launch);
    return runner.Run();
#else
    Log::Info("This build has no desktop window: playing headless and printing what happens");
    return RunHeadlessFallback();
#endif
}

#ifdef SHOREWILD_HAS_DESKTOP
// The driver with the window: the same requests, frames on the window's clock, and
// "screenshot", which writes the next rendered frame as a PNG.
int App::RunWindowDriver(DesktopRunner& runner) {
    Driver driver(*engine, DriverFrames{[&runner](std::int64_t n) { runner.Step(n); },
                                        [&runner](const std::function<bool()>& condition, double timeout) {
                                            return runner.StepUntil(condition, timeout);
                                        }});
    IslandWorldView island(engine->GetWorld());
    AddGameQueries(driver, [&island] { return island.Current(); });
    driver.SetOperation("screenshot", [this, &runner](const Driver::Json& request) {
        const auto path = request.find("path");
        if (path == request.end() || !path->is_string() || path->get<std::string>().empty())
            throw DriverError("\"path\" must be a file name");
        std::string error;
        if (!runner.ScreenshotNextFrame(path->get<std::string>(), error))
            throw DriverError("screenshot failed: " + error);
        const glm::ivec2 size = runner.GetWindow().DrawableSize();
        return Driver::Json{{"path", path->get<std::string>()},
                            {"width", size.x},
                            {"height", size.y},
                            {"frame", engine->GetTime().FrameCount()},
                            {"time", engine->GetTime().TimeSinceStart()},
                            {"scene", engine->GetScenes().GetActiveScene().Name}};
    });
    return driver.Run(std::cin, std::cout);
}
#endif

}  // namespace sw
