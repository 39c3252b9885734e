// The desktop backend's main loop: opens the window (SDL2, OpenGL 3.3 core), ImGui with the
// CJK font, and OpenAL (silent without a device), then runs the engine one frame per
// display refresh. Per frame, in the engine's phases: Input pumps the window's events into
// the UI, the keyboard and ImGui (the close button quits, a resize re-lays the UI out);
// Render draws the renderer's passes (world, then UI), writes the screenshot when asked and
// swaps. The header stays free of SDL, GL and X11 headers, so the app may include it
// beside generated messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/desktop/Screenshot.h"

namespace sw {

class Renderer;
class WorldPass;

// Where a frame's time went, seconds: the engine's phases without the drawing (logic), the
// world stage and the UI stage of the renderer.
struct FrameTimes {
    double Logic = 0;
    double World = 0;
    double Ui = 0;
};

struct DesktopOptions {
    WindowOptions Window;
    std::string FontPath;                // empty: a CJK font found on the system
    std::string AudioDevice;             // empty: the default device
    std::optional<std::int64_t> Frames;  // run this many frames, then exit
    std::filesystem::path Screenshot;    // a PNG of the last frame (the Frames-th, or the
                                         // one shown when the run quit before)
    // Frame length while taking a screenshot: fixed, paced to the wall clock, so what the
    // picture shows does not depend on the machine's speed. Otherwise frames measure real time.
    double ScreenshotFrameDt = 1.0 / 60.0;
};

class DesktopRunner {
public:
    // Whether a window can be opened here: a display to connect to.
    static bool DisplayAvailable();

    DesktopRunner(Engine& engine, DesktopOptions options);
    ~DesktopRunner();
    DesktopRunner(const DesktopRunner&) = delete;
    DesktopRunner& operator=(const DesktopRunner&) = delete;

    // False (with `error` filled) when there is no window or no OpenGL 3.3 context.
    bool Open(std::string& error);
    // Runs until the engine quits (the window's close button, Ctrl-C) or `Frames` frames
    // pass. The exit code: 0, or 1 when the screenshot could not be written.
    int Run();
    // One frame of `dt` seconds; false once the engine asked to quit.
    bool Frame(double dt);

    // Draws the current state once more, outside the frame loop, and reads it back (no
    // swap): what the window shows now, for tests and tools.
    Screenshot CaptureFrame();

    // Frames on the window's clock, for the driver: each lasts the wall time since the last
    // one (at most 0.25 s) and at least 1/60 s, as in play. Step stops early when the engine
    // quits; StepUntil runs until `condition` holds after a frame (true) or `timeoutSeconds` of
    // frame time pass (false), and answers at once when it holds already.
    void Step(std::int64_t frames);
    bool StepUntil(const std::function<bool()>& condition, double timeoutSeconds);
    // Runs one frame on the window's clock and writes what it rendered to `path` as a PNG.
    // False (with `error` filled) when the file cannot be written or the engine quit first.
    bool ScreenshotNextFrame(const std::filesystem::path& path, std::string& error);

    // The developer overlay (F4 toggles it): the world's draw calls and triangles, and the
    // frame time split into logic, world and UI (measured with the GPU waited for).
    void SetOverlay(bool shown);
    bool OverlayShown() const;
    // The last frame's times, and their running average over about the last 30 frames.
    const FrameTimes& LastFrameTimes() const;
    const FrameTimes& AverageFrameTimes() const;
    // The world stage (the island under the UI).
    WorldPass& GetWorldPass();

    // Where the world view plugs in: Renderer::SetPass(ERenderStage::World, ...).
    Renderer& GetRenderer();
    DesktopWindow& GetWindow();
    std::int64_t FrameCount() const;

    // Keys pressed outside input fields go to the engine's Keyboard (SDL key names) and
    // then to this sink.
    void SetKeySink(std::function<void(std::string_view key, bool down)> sink);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace sw
