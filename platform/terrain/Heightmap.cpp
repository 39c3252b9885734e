// Heightmap construction, the file format and bilinear sampling.
#include "platform/terrain/Heightmap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sw {

namespace {

// Turns a grid of heights into bytes and back, and samples it at arbitrary ground positions. Load
// feeds a whole file to Parse, which checks header and length before it allocates, decodes the
// samples and hands them to FromSamples; a filled map is built there, so its checks cover file and
// in-memory data alike. Serialize writes the layout Parse reads, in the same order. Height relies
// on what FromSamples enforced: at least two samples per side and a positive, finite cell size.
constexpr char Magic[4] = {'S', 'W', 'H', 'M'};
constexpr std::uint32_t Version = 1;
// Magic, version, width, depth and cell size take four bytes each, so the samples begin at byte
// 20.
constexpr std::size_t HeaderSize = 4 + 4 + 4 + 4 + 4;

void Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Assembles the value byte by byte, so the result depends neither on the machine's byte order nor
// on alignment: 01 02 00 00 gives 513. Needs four readable bytes at p.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

float ReadF32(const std::uint8_t* p) {
    return std::bit_cast<float>(ReadU32(p));
}

void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void WriteF32(std::vector<std::uint8_t>& out, float v) {
    WriteU32(out, std::bit_cast<std::uint32_t>(v));
}

}  // namespace

std::optional<Heightmap> Heightmap::FromSamples(int width, int depth, float cellSize, std::vector<float> heights) {
    // Two samples per side is the least that forms a cell; Height needs it for its i + 1 and j + 1
    // neighbours.
    if (width < 2 || depth < 2 || width > MaxSamplesPerSide || depth > MaxSamplesPerSide) return std::nullopt;
    if (!std::isfinite(cellSize) || cellSize <= 0.0f) return std::nullopt;
    if (heights.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(depth)) return std::nullopt;
    if (!std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); })) return std::nullopt;
    Heightmap map;
    map.width = width;
    map.depth = depth;
    map.cellSize = cellSize;
    map.heights = std::move(heights);
    return map;
}

std::optional<Heightmap> Heightmap::Parse(std::span<const std::byte> bytes, std::string* error) {
    return Parse(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                 error);
}

std::optional<Heightmap> Heightmap::Parse(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.size() < HeaderSize || std::memcmp(bytes.data(), Magic, 4) != 0) {
        Fail(error, "not a heightmap (no SWHM header)");
        return std::nullopt;
    }
    const std::uint8_t* p = bytes.data();
    if (std::uint32_t version = ReadU32(p + 4); version != Version) {
        Fail(error, "heightmap version " + std::to_string(version) + " is not supported");
        return std::nullopt;
    }
    const std::uint32_t w = ReadU32(p + 8);
    const std::uint32_t d = ReadU32(p + 12);
    const float cell = ReadF32(p + 16);
    if (w < 2 || d < 2 || w > MaxSamplesPerSide || d > MaxSamplesPerSide) {
        Fail(error, "heightmap size " + std::to_string(w) + " x " + std::to_string(d) + " is out of range");
        return std::nullopt;
    }
    if (!std::isfinite(cell) || cell <= 0.0f) {
        Fail(error, "heightmap cell size is not a positive number");
        return std::nullopt;
    }
    const std::size_t count = static_cast<std::size_t>(w) * d;
    // The exact length is required before the vector is allocated, which keeps the reads below in
    // bounds. A 3 x 2 grid needs 20 + 6 * 4 = 44 bytes; trailing bytes are refused too.
    if (bytes.size() != HeaderSize + count * 4) {
        Fail(error, "heightmap holds " + std::to_string(bytes.size()) + " bytes, its header needs " +
                        std::to_string(HeaderSize + count * 4));
        return std::nullopt;
    }
    std::vector<float> heights(count);
    for (std::size_t i = 0; i < count; ++i) heights[i] = ReadF32(p + HeaderSize + 4 * i);
    auto map = FromSamples(static_cast<int>(w), static_cast<int>(d), cell, std::move(heights));
    // Sizes, cell size and count have passed the same checks above, so a non-finite height is the
    // one reason left for FromSamples to refuse.
    if (!map) Fail(error, "heightmap holds a height that is not a number");
    return map;
}

std::optional<Heightmap> Heightmap::Load(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Fail(error, "cannot open " + file.string());
        return std::nullopt;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(std::span<const std::uint8_t>(bytes), error);
}

std::vector<std::uint8_t> Heightmap::Serialize() const {
    std::vector<std::uint8_t> out;
    out.reserve(HeaderSize + heights.size() * 4);
    for (char c : Magic) out.push_back(static_cast<std::uint8_t>(c));
    WriteU32(out, Version);
    WriteU32(out, static_cast<std::uint32_t>(width));
    WriteU32(out, static_cast<std::uint32_t>(depth));
    WriteF32(out, cellSize);
    for (float h : heights) WriteF32(out, h);
    return out;
}

float Heightmap::At(int i, int j) const {
    i = std::clamp(i, 0, width - 1);
    j = std::clamp(j, 0, depth - 1);
    return heights[static_cast<std::size_t>(j) * static_cast<std::size_t>(width) + static_cast<std::size_t>(i)];
}

float Heightmap::Height(float x, float z) const {
    // A moved-from map keeps its sizes but has no samples to index.
    if (heights.empty()) return 0.0f;
    // NaN input samples the origin rather than indexing with garbage.
    float gx = std::isnan(x) ? 0.0f : std::clamp(x / cellSize, 0.0f, static_cast<float>(width - 1));
    float gz = std::isnan(z) ? 0.0f : std::clamp(z / cellSize, 0.0f, static_cast<float>(depth - 1));
    // The cell index stops one short of the last sample so that i + 1 exists. With width 3 and
    // cellSize 2, x = 4 gives gx = 2, i = 1 and fx = 1, which lands exactly on sample 2.
    const int i = std::min(static_cast<int>(gx), width - 2);
    const int j = std::min(static_cast<int>(gz), depth - 2);
    const float fx = gx - static_cast<float>(i);
    const float fz = gz - static_cast<float>(j);
    const float h00 = At(i, j), h10 = At(i + 1, j), h01 = At(i, j + 1), h11 = At(i + 1, j + 1);
    // a * (1 - t) + b * t gives a and b exactly at t = 0 and t = 1, so grid points are exact.
    const float near = h00 * (1.0f - fx) + h10 * fx;
    const float far = h01 * (1.0f - fx) + h11 * fx;
    return near * (1.0f - fz) + far * fz;
}

}  // namespace sw
