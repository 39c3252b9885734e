#include "platform/desktop/DesktopRunner.h"

#include <SDL.h>
#include <imgui.h>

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
#include "platform/desktop/WorldPass.h"
#include "platform/input/Keyboard.h"
#include "platform/ui/OverlayAnchor.h"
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
              // F4 acts on the press alone and is not swallowed: the keyboard and the sink still
              // receive it.
              if (down && key == "F4") SetOverlay(!overlay);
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
    void SetOverlay(bool shown);
    void PaintOverlay() const;
    bool WindowFrame(DesktopRunner& runner);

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
    // Borrowed: the renderer owns both passes, and these pointers are null until Open has created
    // them.
    WorldPass* worldPass = nullptr;
    UiPass* uiPass = nullptr;
    bool overlay = false;
    FrameTimes last, average;
    double renderSeconds = 0;  // the last Render phase, swap included
    std::chrono::steady_clock::time_point lastWindowFrame{};
    // A screenshot the driver asked for: written by the next rendered frame.
    std::filesystem::path pendingShot;
    // Empty until RenderFrame has tried the save, which tells a frame that never drew from a
    // failed write.
    std::optional<bool> pendingShotOk;
    std::string pendingShotError;
};

bool DesktopRunner::DisplayAvailable() {
    // Only the environment is looked at, no connection is tried; a variable set to an empty text
    // counts as absent.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

DesktopRunner::DesktopRunner(Engine& engine, DesktopOptions options)
    : impl(std::make_unique<Impl>(engine, std::move(options))) {}

DesktopRunner::~DesktopRunner() {
    if (!impl->window) return;
    // The engine holds callbacks that point into Impl, so they must go before Impl does.
    impl->engine.RemoveSystem(impl->inputSystem);
    impl->engine.RemoveSystem(impl->renderSystem);
    // The passes and ImGui hold GL objects: they go while the context still exists.
    impl->renderer.SetPass(ERenderStage::Ui, nullptr);
    impl->renderer.SetPass(ERenderStage::World, nullptr);
    // The UI pass was built on this ImGui layer, and the layer's destructor uses the window, hence
    // the order pass, layer, window.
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
    Screen::SetSize(d.engine, d.window->Size());
    // The island under the UI: drawn whenever the scene has a camera.
    auto world = std::make_unique<WorldPass>(d.engine);
    d.worldPass = world.get();
    d.renderer.SetPass(ERenderStage::World, std::move(world));
    auto ui = std::make_unique<UiPass>(d.engine, *d.imgui, &d.input);
    d.uiPass = ui.get();
    d.renderer.SetPass(ERenderStage::Ui, std::move(ui));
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
            Screen::SetSize(engine, window->Size());
        }
        input.Handle(event, world, window->Size());
    });
    input.SyncTextInput(world);
}

void DesktopRunner::Impl::RenderFrame() {
    const auto start = std::chrono::steady_clock::now();
    const FrameView view{window->Size(), window->DrawableSize(), window->PixelScale(),
                         engine.GetTime().TimeSinceStart()};
    window->MakeCurrent();
    renderer.RenderFrame(view);
    // Counted before the comparison, so with Frames = 3 the third frame drawn is the one saved.
    ++frames;
    if (options.Frames && frames == *options.Frames && !options.Screenshot.empty()) {
        WriteScreenshot(Screenshot::Capture(view.DrawableSize));
    }
    // Both captures come before the swap, because the back buffer's contents are undefined after
    // it.
    if (!pendingShot.empty()) {
        const Screenshot shot = Screenshot::Capture(view.DrawableSize);
        pendingShotOk = shot.SavePng(pendingShot.string(), pendingShotError);
        pendingShot.clear();
    }
    window->Swap();
    last.World = renderer.StageSeconds(ERenderStage::World);
    last.Ui = renderer.StageSeconds(ERenderStage::Ui);
    renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void DesktopRunner::Impl::SetOverlay(bool shown) {
    overlay = shown;
    // Stage times count only with the GPU waited for; play does not pay for that.
    renderer.SetTimed(shown);
    if (uiPass) uiPass->SetOverlay(shown ? std::function<void()>([this] { PaintOverlay(); }) : nullptr);
}

void DesktopRunner::Impl::PaintOverlay() const {
    const WorldStats stats = worldPass ? worldPass->Stats() : WorldStats{};
    const auto ms = [](double s) { return s * 1000.0; };
    // Over the layout's information panel when it marks one (it moves with the left hand),
    // else in the top-left corner.
    ImVec2 at{8, 8};
    if (const auto* anchor = engine.GetWorld().FindObjectOfType<OverlayAnchor>(); anchor && anchor->IsActiveAndEnabled())
        if (const auto* rect = anchor->GetComponent<RectTransform>()) {
            const Rect r = rect->ScreenRect();
            at = {r.X, r.Y};
        }
    ImGui::SetNextWindowPos(at);
    ImGui::SetNextWindowBgAlpha(0.6f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("Developer overlay", nullptr, flags)) {
        ImGui::Text("draw calls %d   triangles %lld", stats.DrawCalls, static_cast<long long>(stats.Triangles));
        ImGui::Text("terrain chunks %d  meshes %d  skinned %d  culled %d  particles %d", stats.TerrainChunks,
                    stats.Meshes, stats.SkinnedMeshes, stats.Culled, stats.Particles);
        const double total = average.Logic + average.World + average.Ui;
        ImGui::Text("frame %.2f ms (%.0f fps): logic %.2f  world %.2f  UI %.2f", ms(total),
                    total > 0 ? 1.0 / total : 0.0, ms(average.Logic), ms(average.World), ms(average.Ui));
    }
    ImGui::End();
}

void DesktopRunner::Impl::WriteScreenshot(const Screenshot& shot) {
    // Set before the save is tried, so a failed write is not tried again at the end of Run; the
    // failure turns up in the exit code.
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
    Impl& d = *impl;
    const auto start = std::chrono::steady_clock::now();
    // Cleared first so that a step which does not reach RenderFrame does not keep the previous
    // frame's drawing times.
    d.renderSeconds = 0;
    d.last.World = d.last.Ui = 0;
    impl->engine.Step(dt);
    const double step = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // RenderFrame ran inside the step, so its time is subtracted: a 16 ms step with 12 ms of
    // rendering leaves 4 ms of logic.
    d.last.Logic = std::max(step - d.renderSeconds, 0.0);
    // A running average over about 30 frames, steady enough to read.
    constexpr double kBlend = 1.0 / 30.0;
    // All zeros means no sample yet: the first one is taken whole instead of climbing slowly from
    // zero.
    const bool first = d.average.Logic == 0 && d.average.World == 0 && d.average.Ui == 0;
    // From an average of 10 ms, a 40 ms frame moves it by 30/30 to 11 ms.
    const auto blend = [&](double& avg, double value) { avg = first ? value : avg + (value - avg) * kBlend; };
    blend(d.average.Logic, d.last.Logic);
    blend(d.average.World, d.last.World);
    blend(d.average.Ui, d.last.Ui);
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
        // Tested before the frame, so a limit of 0 draws nothing in the loop, and frames already
        // run through Step count towards it.
        if (d.options.Frames && d.frames >= *d.options.Frames) break;
        const auto start = Clock::now();
        // A stall of 2 s becomes one step of 0.25 s; the first step is close to 0, as the starting
        // time was read just before.
        if (!fixed) dt = std::clamp(std::chrono::duration<double>(start - last).count(), 0.0, kMaxFrameDt);
        last = start;
        if (!Frame(dt)) break;
        const glm::ivec2 pixels = d.window->DrawableSize();
        // The deadline counts from the frame's start: at 1/60 s, 5 ms of work leaves about 11.7 ms
        // of sleep.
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

// Goes to the renderer directly, past Impl::RenderFrame, so the frame count and frame times stay
// as they were. Needs an opened window whose GL context is current.
Screenshot DesktopRunner::CaptureFrame() {
    Impl& d = *impl;
    const FrameView view{d.window->Size(), d.window->DrawableSize(), d.window->PixelScale(),
                         d.engine.GetTime().TimeSinceStart()};
    d.renderer.RenderFrame(view);
    return Screenshot::Capture(view.DrawableSize);
}

// One frame paced for the driver: 40 ms since the last start gives dt = 0.04, while a shorter gap
// is raised to 1/60 s and the sleep at the end makes up the difference in real time.
bool DesktopRunner::Impl::WindowFrame(DesktopRunner& runner) {
    using Clock = std::chrono::steady_clock;
    constexpr double kPlayFrame = 1.0 / 60.0;
    const auto start = Clock::now();
    double dt = kPlayFrame;
    if (lastWindowFrame != Clock::time_point{})
        dt = std::clamp(std::chrono::duration<double>(start - lastWindowFrame).count(), kPlayFrame, kMaxFrameDt);
    lastWindowFrame = start;
    const bool running = runner.Frame(dt);
    std::this_thread::sleep_until(start + std::chrono::duration<double>(kPlayFrame));
    return running;
}

void DesktopRunner::Step(std::int64_t frames) {
    for (std::int64_t i = 0; i < frames; ++i)
        if (!impl->WindowFrame(*this)) return;
}

bool DesktopRunner::StepUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    Engine::Scope scope(impl->engine);  // the condition reads this engine's services between frames
    if (condition()) return true;
    const double end = impl->engine.GetTime().TimeSinceStart() + timeoutSeconds;
    while (impl->engine.GetTime().TimeSinceStart() < end - 1e-9) {
        if (!impl->WindowFrame(*this)) return condition();
        if (condition()) return true;
    }
    return false;
}

bool DesktopRunner::ScreenshotNextFrame(const std::filesystem::path& path, std::string& error) {
    Impl& d = *impl;
    // Leaves the request in Impl; RenderFrame picks it up inside WindowFrame and posts the result
    // back through pendingShotOk and pendingShotError.
    d.pendingShot = path;
    d.pendingShotOk.reset();
    d.pendingShotError.clear();
    d.WindowFrame(*this);
    // If nothing was drawn the path is still set, and a later frame would save a picture nobody is
    // waiting for.
    d.pendingShot.clear();
    if (!d.pendingShotOk) {
        error = "the engine stopped before the frame was drawn";
        return false;
    }
    if (!*d.pendingShotOk) error = d.pendingShotError;
    return *d.pendingShotOk;
}

void DesktopRunner::SetOverlay(bool shown) {
    impl->SetOverlay(shown);
}
bool DesktopRunner::OverlayShown() const {
    return impl->overlay;
}
const FrameTimes& DesktopRunner::LastFrameTimes() const {
    return impl->last;
}
const FrameTimes& DesktopRunner::AverageFrameTimes() const {
    return impl->average;
}
// Needs a successful Open: before it there is no pass to refer to.
WorldPass& DesktopRunner::GetWorldPass() {
    return *impl->worldPass;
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

// Replaces the previous sink; an empty function stops the calls.
void DesktopRunner::SetKeySink(std::function<void(std::string_view, bool)> sink) {
    impl->keySink = std::move(sink);
}

}  // namespace sw
