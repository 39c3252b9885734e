// A picture of the window: the back buffer read after a frame was drawn (before the swap),
// kept as RGBA rows from the top, and written to or read from a PNG file (SDL2_image).
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sw {

class Screenshot {
public:
    Screenshot(int width, int height, std::vector<std::uint8_t> rgba);

    // Reads the current context's back buffer; call after drawing, before swapping.
    static Screenshot Capture(glm::ivec2 drawableSize);
    // None (with `error` filled) when the file is missing or not an image.
    static std::optional<Screenshot> LoadPng(const std::string& path, std::string& error);

    // False (with `error` filled) when the file cannot be written.
    bool SavePng(const std::string& path, std::string& error) const;

    int Width() const { return width; }
    int Height() const { return height; }
    const std::vector<std::uint8_t>& Rgba() const { return rgba; }
    // Packed 0xRRGGBBAA of a pixel; (0, 0) is the top-left corner.
    std::uint32_t Pixel(int x, int y) const;

private:
    int width;
    int height;
    std::vector<std::uint8_t> rgba;
};

}  // namespace sw
