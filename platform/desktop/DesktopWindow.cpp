#include "platform/desktop/DesktopWindow.h"

#include "platform/core/Log.h"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>

namespace sw {

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowOptions& options, std::string& error) {
    // Touches arrive as finger events and are handled as pointers; the mouse events SDL
    // synthesises from them are told apart by their SDL_TOUCH_MOUSEID and ignored.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Let the input method draw its own candidate list (Chinese IMEs).
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // SDL takes the class from these when its video starts (without them, from the program's
    // file name). Not overwritten when the user set them.
    // NOLINTBEGIN(concurrency-mt-unsafe): the threads running now (the integrated server's) read no environment.
    ::setenv("SDL_VIDEO_X11_WMCLASS", options.Class.c_str(), 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.Class.c_str(), 0);
    // NOLINTEND(concurrency-mt-unsafe)
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video init failed: ") + SDL_GetError();
        return nullptr;
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    SDL_Window* window =
        SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(options.Width, 1), std::max(options.Height, 1), flags);
    if (!window) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    if (!options.IconFile.empty()) {
        if (SDL_Surface* icon = IMG_Load(options.IconFile.c_str())) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        } else {
            Log::Error("the window's icon " + options.IconFile.string() + " does not load: " + IMG_GetError());
        }
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GL_MakeCurrent(window, context);
    if (epoxy_gl_version() < 33) {
        error = "the OpenGL context is older than 3.3";
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // Late swap tearing first, plain vsync otherwise; a display without either just runs free.
    if (options.VSync) {
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    return std::unique_ptr<DesktopWindow>(new DesktopWindow(window, context));
}

DesktopWindow::~DesktopWindow() {
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void DesktopWindow::PollEvents(const std::function<void(const SDL_Event&)>& onEvent) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) onEvent(event);
}

glm::ivec2 DesktopWindow::Size() const {
    glm::ivec2 size;
    SDL_GetWindowSize(window, &size.x, &size.y);
    return size;
}

void DesktopWindow::SetSize(glm::ivec2 points) {
    SDL_SetWindowSize(window, points.x, points.y);
}

glm::ivec2 DesktopWindow::DrawableSize() const {
    glm::ivec2 size;
    SDL_GL_GetDrawableSize(window, &size.x, &size.y);
    return size;
}

float DesktopWindow::PixelScale() const {
    glm::ivec2 points = Size();
    glm::ivec2 pixels = DrawableSize();
    // A 1280-point window with 2560 framebuffer pixels across gives 2; a window of zero width
    // gives 1 instead of a division by zero.
    return points.x > 0 ? static_cast<float>(pixels.x) / static_cast<float>(points.x) : 1.0f;
}

void DesktopWindow::MakeCurrent() {
    SDL_GL_MakeCurrent(window, context);
}

void DesktopWindow::Swap() {
    SDL_GL_SwapWindow(window);
}

}  // namespace sw
