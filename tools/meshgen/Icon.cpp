#include "tools/meshgen/Icon.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <vector>

#include <stb_image_write.h>

namespace meshgen {

namespace {

// BMP fields are little-endian, so the low byte goes first whatever the host's byte order: 0x1234
// becomes 0x34, 0x12.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The model drawn on a transparent square of `size` pixels (row 0 at the top), with a dark rim.
std::vector<glm::vec4> Render(const MeshBuilder& model, int size) {
    const auto& positions = model.Positions();
    // +Z (the business end) to screen up-right, tilted so the top shows.
    const glm::quat turn = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1)) *
                           glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0)) *
                           glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    std::vector<glm::vec3> view(positions.size());
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        view[i] = turn * positions[i];
        lo = glm::min(lo, view[i]);
        hi = glm::max(hi, view[i]);
    }
    const float margin = size * 0.08f;
    const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
    const float scale = extent > 0 ? (size - 2 * margin) / extent : 1.0f;
    const glm::vec2 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
    auto toScreen = [&](glm::vec3 p) {
        return glm::vec3(size * 0.5f + (p.x - centre.x) * scale, size * 0.5f - (p.y - centre.y) * scale, p.z);
    };

    // The index of pixel (x, y), computed in size_t.
    const auto at = [size](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x);
    };
    std::vector<glm::vec4> pixels(at(0, size), glm::vec4(0));
    std::vector<float> depth(pixels.size(), std::numeric_limits<float>::lowest());
    const glm::vec3 light = glm::normalize(glm::vec3(-0.4f, 0.7f, 0.6f));
    for (std::size_t t = 0; t + 2 < view.size(); t += 3) {
        const glm::vec3 a = toScreen(view[t]), b = toScreen(view[t + 1]), c = toScreen(view[t + 2]);
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::abs(area) < 1e-6f) continue;
        const glm::vec3 n = turn * model.Normals()[t];
        const float shade = 0.45f + 0.55f * std::max(0.0f, glm::dot(glm::normalize(n), light));
        const glm::vec4 base = model.Colors()[t];
        const glm::vec4 colour(glm::vec3(base) * shade, 1.0f);
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                const float w2 = 1.0f - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const float z = w0 * a.z + w1 * b.z + w2 * c.z;
                const std::size_t i = at(x, y);
                if (z <= depth[i]) continue;
                depth[i] = z;
                pixels[i] = colour;
            }
    }
    // A dark rim around the shape keeps small props legible on any slot colour.
    std::vector<glm::vec4> rimmed = pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::size_t i = at(x, y);
            if (pixels[i].a > 0) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < size && ny < size && pixels[at(nx, ny)].a > 0)
                        edge = true;
                }
            if (edge) rimmed[i] = glm::vec4(0.08f, 0.06f, 0.04f, 0.85f);
        }
    return rimmed;
}

}  // namespace

bool WriteIcon(const MeshBuilder& model, const std::string& file, int size) {
    if (model.Positions().empty() || size < 8) return false;
    const std::vector<glm::vec4> rimmed = Render(model, size);
    const auto at = [size](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x);
    };

    // BMP with a V4 header: 32 bits per pixel, explicit masks including alpha, rows bottom-up.
    std::vector<std::uint8_t> bmp;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(size * size * 4);
    const std::uint32_t headerSize = 14 + 108;
    bmp.push_back('B');
    bmp.push_back('M');
    Put32(bmp, headerSize + dataSize);
    Put32(bmp, 0);
    Put32(bmp, headerSize);
    Put32(bmp, 108);
    Put32(bmp, static_cast<std::uint32_t>(size));
    Put32(bmp, static_cast<std::uint32_t>(size));
    Put16(bmp, 1);
    Put16(bmp, 32);
    Put32(bmp, 3);  // BI_BITFIELDS
    Put32(bmp, dataSize);
    Put32(bmp, 2835);
    Put32(bmp, 2835);
    Put32(bmp, 0);
    Put32(bmp, 0);
    Put32(bmp, 0x00ff0000);  // red
    Put32(bmp, 0x0000ff00);  // green
    Put32(bmp, 0x000000ff);  // blue
    Put32(bmp, 0xff000000);  // alpha
    Put32(bmp, 0x73524742);  // "sRGB"
    for (int i = 0; i < 12; ++i) Put32(bmp, 0);  // endpoints and gamma: unused with sRGB
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            const glm::vec4 p = glm::clamp(rimmed[at(x, y)], 0.0f, 1.0f);
            bmp.push_back(static_cast<std::uint8_t>(std::lround(p.b * 255)));
            bmp.push_back(static_cast<std::uint8_t>(std::lround(p.g * 255)));
            bmp.push_back(static_cast<std::uint8_t>(std::lround(p.r * 255)));
            bmp.push_back(static_cast<std::uint8_t>(std::lround(p.a * 255)));
        }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    return static_cast<bool>(out);
}

bool WriteAppIcon(const MeshBuilder& model, const std::string& file, int size) {
    if (model.Positions().empty() || size < 16) return false;
    // The model fills the middle of a round patch of sea with a sand rim, so the icon reads as
    // the game's island on a light or a dark panel alike.
    const int inner = size * 3 / 4;
    const std::vector<glm::vec4> drawn = Render(model, inner);
    const glm::vec4 sea(0.16f, 0.52f, 0.70f, 1.0f), shallows(0.36f, 0.74f, 0.80f, 1.0f), sand(0.93f, 0.82f, 0.58f, 1.0f);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    const float centre = size * 0.5f, radius = size * 0.48f, rim = size * 0.06f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = glm::length(glm::vec2(x + 0.5f - centre, y + 0.5f - centre));
            glm::vec4 p = d > radius - rim ? sand : glm::mix(shallows, sea, d / radius);
            // One pixel of coverage at the edge, so the disc is not jagged at 48 px.
            p.a = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            const int ix = x - (size - inner) / 2, iy = y - (size - inner) / 2 - size / 32;
            if (ix >= 0 && iy >= 0 && ix < inner && iy < inner) {
                const glm::vec4 m =
                    drawn[static_cast<std::size_t>(iy) * static_cast<std::size_t>(inner) + static_cast<std::size_t>(ix)];
                p = glm::vec4(glm::mix(glm::vec3(p), glm::vec3(m), m.a), std::max(p.a, m.a));
            }
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4;
            const glm::vec4 c = glm::clamp(p, 0.0f, 1.0f);
            rgba[i] = static_cast<std::uint8_t>(std::lround(c.r * 255));
            rgba[i + 1] = static_cast<std::uint8_t>(std::lround(c.g * 255));
            rgba[i + 2] = static_cast<std::uint8_t>(std::lround(c.b * 255));
            rgba[i + 3] = static_cast<std::uint8_t>(std::lround(c.a * 255));
        }
    return stbi_write_png(file.c_str(), size, size, 4, rgba.data(), size * 4) != 0;
}

}  // namespace meshgen
