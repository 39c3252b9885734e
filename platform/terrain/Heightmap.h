// A terrain heightmap: a grid of heights over the ground plane (x, z), sample (i, j) at
// (i * CellSize, j * CellSize). Pure data with no engine dependency, so the client and the
// server read the same island. Height(x, z) interpolates bilinearly between the four
// surrounding samples, is exact at grid points and clamps to the border outside the grid.
//
// The file format (little-endian): "SWHM", u32 version (1), u32 width, u32 depth (samples
// along x and z), f32 cell size, then width * depth f32 heights, row by row (z outer, x inner).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sw {

class Heightmap {
public:
    // Grids larger than this per side are refused (a hostile header cannot make us allocate).
    static constexpr int MaxSamplesPerSide = 4097;

    // A grid of width x depth samples (each 2..MaxSamplesPerSide), heights row by row (z outer).
    // None when the sizes, the cell size (finite, > 0) or a height (finite) are not usable.
    static std::optional<Heightmap> FromSamples(int width, int depth, float cellSize, std::vector<float> heights);

    // Reads the file format above; none (with the reason in *error when given) for anything
    // else: wrong magic or version, sizes out of range, a length that does not match, a
    // height or cell size that is not finite.
    static std::optional<Heightmap> Parse(std::span<const std::byte> bytes, std::string* error = nullptr);
    static std::optional<Heightmap> Parse(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    // The file at `file` (for the server and tools, which have no resource store).
    static std::optional<Heightmap> Load(const std::filesystem::path& file, std::string* error = nullptr);

    std::vector<std::uint8_t> Serialize() const;

    // Bilinear height at world (x, z) relative to the grid's origin; clamped outside.
    float Height(float x, float z) const;
    // The sample at grid point (i, j), indices clamped to the grid.
    float At(int i, int j) const;

    int Width() const { return width; }
    int Depth() const { return depth; }
    float CellSize() const { return cellSize; }
    float SizeX() const { return static_cast<float>(width - 1) * cellSize; }
    float SizeZ() const { return static_cast<float>(depth - 1) * cellSize; }
    const std::vector<float>& Samples() const { return heights; }

private:
    Heightmap() = default;

    int width = 0;
    int depth = 0;
    float cellSize = 1.0f;
    std::vector<float> heights;
};

}  // namespace sw
