#include "platform/desktop/DesktopRunner.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/desktop/DesktopInput.h"
#include "platform/desktop/ImGuiLayer.h"
#include "platform/desktop/OpenAlAudioBackend.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/UiPass.h"
#include "platform/input/Keyboard.h"
#include "platform/ui/RectTransform.h"

namespace sw {

namespace {

// A frame longer than this (a debugger stop, a dragged window) counts as this long, so the
// fixed steps do not spiral.
constexpr double kMaxFrameDt = 0.25;

}  // namespace

struct DesktopRunner::Impl {
    Impl(Engine& engine, DesktopOptions options)
        : engine(engine), options(std::move(options)), input([this](std::string_view key, bool down) {
              // Developer keys: the engine's keyboard first (game code asks GetKeyDown), then
              // whoever listens to the window.
              Keyboard& keyboard = Keyboard::Of(this->engine);
              if (down) {
                  keyboard.Press(key);
              } else {
                  keyboard.Release(key);
              }
              if (keySink) keySink(key, down);
          }) {}

    void PumpEvents();
    void RenderFrame();
    void WriteScreenshot(const Screenshot& shot);

    Engine& engine;
    DesktopOptions options;
    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<ImGuiLayer> imgui;
    Renderer renderer;
    DesktopInput input;
    std::function<void(std::string_view, bool)> keySink;
    SystemId inputSystem, renderSystem;
    std::int64_t frames = 0;
    bool screenshotWritten = false;
    bool screenshotFailed = false;
    bool keepingAwake = false;
};

bool DesktopRunner::DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

DesktopRunner::DesktopRunner(Engine& engine, DesktopOptions options)
    : impl(std::make_unique<Impl>(engine, std::move(options))) {}

DesktopRunner::~DesktopRunner() {
    if (!impl->window) return;
    impl->engine.RemoveSystem(impl->inputSystem);
    impl->engine.RemoveSystem(impl->renderSystem);
    // The passes and ImGui hold GL objects: they go while the context still exists.
    impl->renderer.SetPass(ERenderStage::Ui, nullptr);
    impl->renderer.SetPass(ERenderStage::World, nullptr);
    impl->imgui.reset();
    impl->window.reset();
}

bool DesktopRunner::Open(std::string& error) {
    Impl& d = *impl;
    if (!d.options.Screenshot.empty()) d.options.Window.VSync = false;
    d.window = DesktopWindow::Open(d.options.Window, error);
    if (!d.window) return false;
    FontOptions font;
    font.Path = d.options.FontPath;
    font.ContentFolder = d.engine.GetResources().Root().string();
    d.imgui = ImGuiLayer::Create(*d.window, font, error);
    if (!d.imgui) {
        d.window.reset();
        return false;
    }
    // Game controllers are optional: without the subsystem the game plays by touch and keys.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::Info(std::string("no game controller support: ") + SDL_GetError());
    // SDL2 starts with text input on; it runs only while an input field has focus.
    SDL_StopTextInput();
    Screen::SetSize(d.window->Size());
    d.renderer.SetPass(ERenderStage::Ui, std::make_unique<UiPass>(d.engine, *d.imgui, &d.input));
    AudioSystem::Of(d.engine).SetBackend(OpenAlAudioBackend::CreateOrSilent(d.options.AudioDevice));

    d.inputSystem = d.engine.AddSystem(EFramePhase::Input, "DesktopEvents", [&d] { d.PumpEvents(); });
    // Made after the event pump, so its frame turn (which publishes the keys reported since
    // the last frame) runs after the pump: a key pressed is seen down in the same frame.
    Keyboard::Of(d.engine);
    d.renderSystem = d.engine.AddSystem(EFramePhase::Render, "DesktopRender", [&d] { d.RenderFrame(); });
    const glm::ivec2 pixels = d.window->DrawableSize();
    Log::Info("window " + std::to_string(pixels.x) + "x" + std::to_string(pixels.y) + ", font " +
              (d.imgui->FontPath().empty() ? std::string("built-in") : d.imgui->FontPath()));
    return true;
}

void DesktopRunner::Impl::PumpEvents() {
    World& world = engine.GetWorld();
    window->PollEvents([&](const SDL_Event& event) {
        imgui->ProcessEvent(event);
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            engine.Quit();
            return;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            // The UI lays out on the new size from this frame on.
            Screen::SetSize(window->Size());
        }
        input.Handle(event, world, window->Size());
    });
    input.SyncTextInput(world);
}

void DesktopRunner::Impl::RenderFrame() {
    const FrameView view{window->Size(), window->DrawableSize(), window->PixelScale(),
                         engine.GetTime().TimeSinceStart()};
    window->MakeCurrent();
    renderer.RenderFrame(view);
    ++frames;
    if (options.Frames && frames == *options.Frames && !options.Screenshot.empty()) {
        WriteScreenshot(Screenshot::Capture(view.DrawableSize));
    }
    window->Swap();
}

void DesktopRunner::Impl::WriteScreenshot(const Screenshot& shot) {
    screenshotWritten = true;
    std::string error;
    if (shot.SavePng(options.Screenshot.string(), error)) {
        Log::Info("screenshot " + options.Screenshot.string());
    } else {
        Log::Error("screenshot failed: " + error);
        screenshotFailed = true;
    }
}

bool DesktopRunner::Frame(double dt) {
    impl->engine.Step(dt);
    // The game asks to keep the screen awake (the start-up scene does, for the whole run).
    const bool awake = Device::KeepAwake();
    if (awake != impl->keepingAwake) {
        impl->keepingAwake = awake;
        if (awake)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
    return !impl->engine.IsQuitRequested();
}

int DesktopRunner::Run() {
    Impl& d = *impl;
    using Clock = std::chrono::steady_clock;
    const bool fixed = !d.options.Screenshot.empty();
    auto last = Clock::now();
    double dt = d.options.ScreenshotFrameDt;
    for (;;) {
        if (d.options.Frames && d.frames >= *d.options.Frames) break;
        const auto start = Clock::now();
        if (!fixed) dt = std::clamp(std::chrono::duration<double>(start - last).count(), 0.0, kMaxFrameDt);
        last = start;
        if (!Frame(dt)) break;
        const glm::ivec2 pixels = d.window->DrawableSize();
        if (fixed) {
            // Paced to the wall clock: sockets and HTTP time out in real time.
            std::this_thread::sleep_until(start + std::chrono::duration<double>(dt));
        } else if (pixels.x <= 0 || pixels.y <= 0) {
            SDL_Delay(16);  // minimised: no vsync to wait on
        }
    }
    // Quit before the last frame (the close button, the game itself): the picture is of the
    // window as it was left.
    if (!d.options.Screenshot.empty() && !d.screenshotWritten) d.WriteScreenshot(CaptureFrame());
    Log::Info("Stopped after " + std::to_string(d.frames) + " frames");
    return d.screenshotFailed ? 1 : 0;
}

Screenshot DesktopRunner::CaptureFrame() {
    Impl& d = *impl;
    const FrameView view{d.window->Size(), d.window->DrawableSize(), d.window->PixelScale(),
                         d.engine.GetTime().TimeSinceStart()};
    d.renderer.RenderFrame(view);
    return Screenshot::Capture(view.DrawableSize);
}

Renderer& DesktopRunner::GetRenderer() {
    return impl->renderer;
}
DesktopWindow& DesktopRunner::GetWindow() {
    return *impl->window;
}
std::int64_t DesktopRunner::FrameCount() const {
    return impl->frames;
}

void DesktopRunner::SetKeySink(std::function<void(std::string_view, bool)> sink) {
    impl->keySink = std::move(sink);
}

}  // namespace sw
