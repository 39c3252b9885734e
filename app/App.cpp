#include "app/App.h"

#include "app/Autoplay.h"
#include "app/BotRunner.h"
#include "app/ContentPack.h"
#include "app/IntegratedServer.h"
#include "app/IslandScene.h"
#include "app/ReplayPlayer.h"
#include "app/driver/Driver.h"
#include "app/driver/GameQueries.h"
#include "app/driver/IslandWorldView.h"
#include "audio/SoundTypes.h"
#include "config/Global.h"
#include "frontend/FrontendScenes.h"
#include "net/BuildSettings.h"
#include "net/SessionRecord.h"
#include "net/SessionRecorder.h"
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
#include <variant>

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
    Log::Info("content pack: " + engine->GetResources().Root().string());

    RegisterFacilities(*engine);
    int exitCode = 0;
    if (!options.Replay.empty()) {
        // A replay needs no server: the recording holds what the server said.
        if (auto failed = PrepareReplay()) return *failed;
        buildSettings = BuildSettings::Load({}, std::nullopt, options.ProfileDir);
        RegisterScenes(*engine, buildSettings);
        replayPlayer->Install(*engine);
        engine->GetScenes().LoadScene(ReplayPlayer::StartScene);
        exitCode = options.Headless ? RunHeadless() : RunDesktop();
        engine.reset();
        return exitCode;
    }
    // The server first: the scenes are registered with the settings that point at it.
    const bool serverReady = UseServer();
    if (auto failed = StartRecording()) {
        engine.reset();
        if (integratedServer) integratedServer->Stop();
        return *failed;
    }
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
            run.SpreadRooms = options.BotRooms == "spread";
            run.TimeLimit = options.TimeLimit;
            run.FrameDt = options.FrameDt;
            run.Paced = !options.Fast;
            run.ProfileDir = options.ProfileDir;
            run.Survival = options.Survival;
            run.AccountsFile = options.BotAccounts;
            if (botClock) {
                run.AfterRound = [this](double virtualTime) {
                    botClock->store(virtualTime);
                    integratedServer->TickRooms();
                };
            }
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
    // Frames back to back run the frame clock far ahead of the network's answers.
    overrides.WallClockTimeouts = options.Fast;
    if (!options.WebBase.empty()) {
        overrides.WebServiceBase = options.WebBase;
    } else {
        integratedServer = std::make_unique<IntegratedServer>();
        // Bots run back to back play many virtual seconds in one of the wall's: the rooms then
        // play by the bots' clock (ticked after each round), so a creature's step, a need's
        // decline and a rate limit see the time the bots see.
        std::function<double()> clock;
        if (options.Bots > 0 && options.Fast) {
            botClock = std::make_shared<std::atomic<double>>(0.0);
            clock = [time = botClock] { return time->load(); };
        }
        if (auto failure = integratedServer->Start(options.ProfileDir, engine->GetResources().Root(),
                                                   options.RoomSeed, std::move(clock))) {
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
    buildSettings.NetSim = options.NetSim;
    // The run's seed, so a run without --net-sim-seed can be repeated (bots draw from it).
    if (options.NetSim) Log::Info("net-sim for this run: " + options.NetSim->Describe());
    return true;
}

std::optional<int> App::PrepareReplay() {
    const std::string path = options.Replay.string();
    auto loaded = SessionRecord::Load(path);
    if (auto* error = std::get_if<SessionRecordError>(&loaded)) {
        Log::Error("shorewild: cannot replay " + path + ": " + error->Text());
        return BadSetUpExit;
    }
    std::string problem;
    auto prepared = ReplayPlayer::Prepare(std::move(std::get<SessionRecording>(loaded)),
                                          Global::Instance().ContentHash(), problem,
                                          static_cast<std::size_t>(options.ReplaySession));
    if (!prepared) {
        Log::Error("shorewild: cannot replay " + path + ": " + problem);
        return BadSetUpExit;
    }
    replayPlayer = std::make_unique<ReplayPlayer>(std::move(*prepared));
    return std::nullopt;
}

std::optional<int> App::StartRecording() {
    if (options.Record.empty()) return std::nullopt;
    std::string error;
    std::unique_ptr<SessionRecorder> recorder = SessionRecorder::Open(options.Record, buildSettings.VersionVal, error);
    if (!recorder) {
        Log::Error("shorewild: cannot record: " + error);
        return BadSetUpExit;
    }
    engine->Services().Get<SessionRecorder::EngineState>().Live = std::move(recorder);
    return std::nullopt;
}

void App::AddReplayOperation(Driver& driver, const std::function<void()>& catchUp) {
    driver.SetOperation("replay", [this, catchUp](const Driver::Json& request) {
        ReplayPlayer& player = *replayPlayer;
        // Checked whole before anything changes, so a refused request changes nothing.
        const auto pause = request.find("pause");
        const auto speed = request.find("speed");
        const auto seek = request.find("seek");
        if (pause != request.end() && !pause->is_boolean()) throw DriverError("\"pause\" must be true or false");
        if (speed != request.end() &&
            (!speed->is_number() || speed->get<double>() < ReplayPlayer::MinSpeed ||
             speed->get<double>() > ReplayPlayer::MaxSpeed))
            throw DriverError("\"speed\" must be a number from 0.25 to 8");
        if (seek != request.end() && (!seek->is_number() || !(seek->get<double>() >= 0.0)))
            throw DriverError("\"seek\" must be seconds from the session's start, 0 or more");
        if (pause != request.end()) player.SetPaused(pause->get<bool>());
        if (speed != request.end()) player.SetSpeed(speed->get<double>());
        if (seek != request.end()) {
            player.Seek(seek->get<double>());
            catchUp();
        }
        return Driver::Json{{"position", player.Position()},
                            {"duration", player.Duration()},
                            {"paused", player.Paused()},
                            {"speed", player.Speed()},
                            {"seeking", player.Seeking()},
                            {"ended", player.Ended()},
                            {"fed", player.Fed()},
                            {"frame", engine->GetTime().FrameCount()},
                            {"time", engine->GetTime().TimeSinceStart()},
                            {"scene", engine->GetScenes().GetActiveScene().Name}};
    });
}

// Without the driver a headless replay plays the session to its end and stops.
int App::RunReplayHeadless(HeadlessRunner& runner) {
    std::int64_t frames = 0;
    while (!engine->IsQuitRequested() && !replayPlayer->Ended() && (!options.Frames || frames < *options.Frames)) {
        runner.Step(1);
        ++frames;
    }
    std::cout << "replay: " << replayPlayer->Fed() << " frames fed over " << replayPlayer->Position() << " s of "
              << replayPlayer->Duration() << " s in " << frames << " frames" << std::endl;
    return 0;
}

int App::RunHeadless() {
    HeadlessRunner runner(*engine, options.FrameDt, !options.Fast);
    if (options.Driver) {
        Driver driver(*engine, runner);
        IslandWorldView island(engine->GetWorld());
        AddGameQueries(driver, [&island] { return island.Current(); });
        if (replayPlayer) {
            // Catching up runs frames back to back, each one as recorded.
            AddReplayOperation(driver, [this, &runner] {
                const bool paced = runner.IsPaced();
                runner.SetPaced(false);
                runner.StepUntil([this] { return !replayPlayer->Seeking(); }, replayPlayer->Duration() + 60.0);
                runner.SetPaced(paced);
            });
        }
        return driver.Run(std::cin, std::cout);
    }
    if (replayPlayer) return RunReplayHeadless(runner);
    // Without the driver nothing reads what the screen would show.
    engine->SetPresented(false);
    if (options.Autoplay) {
        // A bounded tour: a failure box or the time limit ends it with an error instead of running
        // forever.
        Autoplay player(*engine, std::cout, options.TimeLimit, options.BotTime.value_or(Autoplay::DefaultPlayTime));
        player.SetLimitOnWallClockOnly(options.Fast);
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
    // The content generator's icon (Icons/), the same picture as the desktop entry's.
    desktop.Window.IconFile = engine->GetResources().Root() / "Icons" / "shorewild-256.png";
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
    // The window's frames take real time: a seek catches up half a second of recording a frame.
    if (replayPlayer) replayPlayer->SetSeekStep(0.5);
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
    if (replayPlayer) {
        AddReplayOperation(driver, [this, &runner] {
            runner.StepUntil([this] { return !replayPlayer->Seeking(); }, replayPlayer->Duration() + 60.0);
        });
    }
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
    // The window itself changes size; the size event lays the UI out again a frame later.
    driver.SetOperation("resize", [&driver, &runner](const Driver::Json& request) {
        const glm::ivec2 size = Driver::RequestedSize(request);
        runner.GetWindow().SetSize(size);
        runner.StepUntil([&runner, size] { return runner.GetWindow().Size() == size; }, 2.0);
        runner.Step(2);
        if (runner.GetWindow().Size() != size) throw DriverError("the window did not take the size");
        return driver.ScreenJson();
    });
    return driver.Run(std::cin, std::cout);
}
#endif

}  // namespace sw
