#include "app/App.h"

#include "audio/SoundTypes.h"
#include "ui/MsgBoxManager.h"
#include "platform/core/Log.h"
#include "platform/headless/HeadlessRunner.h"

#include <atomic>
#include <csignal>
#include <filesystem>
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

void App::RegisterFacilities() {
    // Component types templates may name: UI, audio, sound and message boxes.
    RegisterMsgBoxTypes(*engine);
    RegisterSoundTypes(*engine);
    // Quit cleanly on Ctrl-C or a termination request.
    engine->AddSystem(EFramePhase::Input, "StopSignal", [this] {
        if (stopSignal) engine->Quit();
    });
}

void App::RegisterScenes() {
    SceneManager& scenes = engine->GetScenes();
    if (!scenes.HasScene(StartScene)) scenes.RegisterScene(StartScene, [](Engine&) {});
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

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    RegisterFacilities();
    RegisterScenes();
    engine->GetScenes().LoadScene(StartScene);
    return options.Headless ? RunHeadless() : RunDesktop();
}

int App::RunHeadless() {
    HeadlessRunner runner(*engine, options.FrameDt, !options.Fast);
    const std::int64_t frames = runner.Run(options.Frames);
    Log::Info("Stopped after " + std::to_string(frames) + " frames");
    return 0;
}

int App::RunDesktop() {
    Log::Error("This build has no desktop window yet; run with --headless");
    return 2;
}

}  // namespace sw
