// The game's desktop window: SDL2 video, a resizable high-DPI window and its OpenGL 3.3 core
// context (functions through libepoxy). One window per process; it owns SDL's video
// subsystem while it exists. The header stays free of SDL and X11 headers.
#pragma once

#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace sw {

struct WindowOptions {
    std::string Title = "Shorewild";
    int Width = 1280;  // logical size (points); the drawable may be larger on high-DPI screens
    int Height = 720;
    bool Hidden = false;
    bool VSync = true;  // off for screenshot runs, which should not wait for the display
    // The window's class (X11 WM_CLASS, the Wayland app id): the desktop entry's name, so the
    // desktop groups the window under the entry (its StartupWMClass). The environment's
    // SDL_VIDEO_X11_WMCLASS / SDL_VIDEO_WAYLAND_WMCLASS win when set.
    std::string Class = "shorewild";
    // A PNG for the window's icon; none (or one that does not load, logged) leaves the default.
    std::filesystem::path IconFile{};
};

class DesktopWindow {
public:
    // None (with `error` filled) when there is no display or no OpenGL 3.3 core context.
    static std::unique_ptr<DesktopWindow> Open(const WindowOptions& options, std::string& error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Hands every pending SDL event to `onEvent`, in arrival order.
    void PollEvents(const std::function<void(const SDL_Event&)>& onEvent);

    glm::ivec2 Size() const;          // points
    void SetSize(glm::ivec2 points);  // the window manager may refuse; a size event follows
    glm::ivec2 DrawableSize() const;  // framebuffer pixels
    float PixelScale() const;         // framebuffer pixels per point (1 without high DPI)

    void MakeCurrent();
    void Swap();

    SDL_Window* Handle() const { return window; }
    void* GlContext() const { return context; }

private:
    DesktopWindow(SDL_Window* window, void* context) : window(window), context(context) {}

    SDL_Window* window;
    void* context;
};

}  // namespace sw
