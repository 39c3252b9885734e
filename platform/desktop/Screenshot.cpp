/*
 * Moves window pictures between the GL back buffer, memory and PNG files. Capture and LoadPng both
 * end in the same layout, tightly packed RGBA rows from the top, which SavePng and Pixel rely on.
 * Failures with files come back as an error text, and SDL surfaces live only within the call that
 * makes them.
 */
#include "platform/desktop/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace sw {

Screenshot::Screenshot(int width, int height, std::vector<std::uint8_t> rgba)
    : width(width), height(height), rgba(std::move(rgba)) {}

Screenshot Screenshot::Capture(glm::ivec2 drawableSize) {
    // A negative size counts as 0 and gives an empty picture, which SavePng refuses.
    const int w = std::max(drawableSize.x, 0);
    const int h = std::max(drawableSize.y, 0);
    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(w) * h * 4);
    if (w > 0 && h > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        // Rows must come without padding to match the buffer. An alignment of 8 would stretch a
        // 3-pixel row from 12 to 16 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    }
    // OpenGL's rows start at the bottom; images start at the top.
    std::vector<std::uint8_t> topDown(bottomUp.size());
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    // Row y comes from row h - 1 - y: with 3 rows, the top one is copied from row 2.
    for (int y = 0; y < h; ++y) {
        std::memcpy(topDown.data() + static_cast<std::size_t>(y) * row,
                    bottomUp.data() + static_cast<std::size_t>(h - 1 - y) * row, row);
    }
    // The window is opaque whatever the blending left in the alpha channel.
    for (std::size_t i = 3; i < topDown.size(); i += 4) topDown[i] = 255;
    return Screenshot(w, h, std::move(topDown));
}

std::optional<Screenshot> Screenshot::LoadPng(const std::string& path, std::string& error) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        error = std::string("cannot read ") + path + ": " + IMG_GetError();
        return std::nullopt;
    }
    // Whatever format the file had, the pixels become four bytes in R, G, B, A order.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!surface) {
        error = std::string("cannot convert ") + path + ": " + SDL_GetError();
        return std::nullopt;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(surface->w) * surface->h * 4);
    // Copied row by row, because a surface's pitch may be longer than its width times 4.
    for (int y = 0; y < surface->h; ++y) {
        std::memcpy(
            pixels.data() + static_cast<std::size_t>(y) * surface->w * 4,
            static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
            static_cast<std::size_t>(surface->w) * 4);
    }
    Screenshot shot(surface->w, surface->h, std::move(pixels));
    SDL_FreeSurface(surface);
    return shot;
}

bool Screenshot::SavePng(const std::string& path, std::string& error) const {
    if (width <= 0 || height <= 0) {
        error = "the window has no pixels to save";
        return false;
    }
    // RGBA32 is the byte order R, G, B, A whatever the machine's endianness.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width,
                                                              height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = std::string("cannot wrap the pixels: ") + SDL_GetError();
        return false;
    }
    const int rc = IMG_SavePNG(surface, path.c_str());
    // Frees only the wrapper; the pixels still belong to this object.
    SDL_FreeSurface(surface);
    if (rc != 0) {
        error = std::string("cannot write ") + path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

// Bytes 0x10, 0x20, 0x30, 0xFF give 0x102030FF. Outside the picture the result is 0, the same as a
// fully transparent black pixel.
std::uint32_t Screenshot::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace sw
