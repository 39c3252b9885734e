// The program: owns the engine and the main loop. main() only hands the command line over.
// Where the rest plugs in:
//   RegisterFacilities()  component types and per-frame systems of the facilities (UI, audio...)
//   RegisterScenes()      the game's scenes; "Init" is the start scene
//   RunHeadless()         the headless main loop (the driver hooks in here)
//   RunDesktop()          the desktop window's main loop (RunWindowDriver: the driver in it)
#pragma once

#include "app/AppOptions.h"
#include "net/BuildSettings.h"
#include "platform/core/Engine.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "app/IntegratedServer.h"

namespace sw {

class DesktopRunner;
class Driver;
class HeadlessRunner;
class ReplayPlayer;

class App {
public:
    // Parses the command line and runs; returns the process exit code.
    static int Main(int argc, char** argv);

    explicit App(AppOptions options);
    ~App();

    int Run();
    Engine& GetEngine() { return *engine; }
    const AppOptions& GetOptions() const { return options; }

    static constexpr const char* StartScene = "Init";
    static constexpr const char* ServerFailedScene = "ServerFailed";
    // The exit code of a set-up the program cannot run with (the content pack missing or broken).
    static constexpr int BadSetUpExit = 2;

    // The component types, systems and scenes of one client's engine (every bot has its own).
    static void RegisterFacilities(Engine& engine);
    static void RegisterScenes(Engine& engine, const BuildSettings& settings);
    // Ctrl-C or a termination request arrived.
    static bool StopRequested();

private:
    // Starts the integrated server unless --web-base names a deployment, and resolves the build
    // settings (handed to the front end's scenes). False when the integrated server failed.
    bool UseServer();
    int RunHeadless();
    int RunDesktop();
    int RunHeadlessFallback();
    int RunWindowDriver(DesktopRunner& runner);  // builds with the desktop only
    // --replay: reads the recording and readies its player; the exit code when it cannot be.
    std::optional<int> PrepareReplay();
    // --record: opens the recording the hubs write into; the exit code when it cannot be.
    std::optional<int> StartRecording();
    // The driver's "replay" op; `catchUp` runs frames until a seek is done.
    void AddReplayOperation(Driver& driver, const std::function<void()>& catchUp);
    int RunReplayHeadless(HeadlessRunner& runner);

    AppOptions options;
    BuildSettings buildSettings;
    std::unique_ptr<IntegratedServer> integratedServer;  // outlives the engine (see Run)
    std::unique_ptr<ReplayPlayer> replayPlayer;          // outlives the engine's frames
    std::shared_ptr<std::atomic<double>> botClock;  // a fast bots run's virtual time: the rooms' clock
    std::unique_ptr<Engine> engine;
};

}  // namespace sw
