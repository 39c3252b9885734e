// The readable recipe of the island's ground (assets/Terrain/island.recipe): one setting per
// line, "key value" or "key name=value ...", '#' starts a comment. See that file for the keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sw::terraingen {

struct TerrainRecipe {
    std::uint32_t Seed = 1;
    float Size = 256;       // world units per side
    int Cells = 256;        // grid cells per side (samples = cells + 1)
    float SeaLevel = 0;
    float Base = 3;         // inland ground height before hills and noise
    float ShoreWidth = 28;  // distance from the edge over which land falls into the sea
    float ShoreDepth = -4;  // height at the very edge
    float ShoreWobble = 0;  // how far the coastline strays from the square, in and out
    int HillCount = 6;
    float HillMinRadius = 18, HillMaxRadius = 40;
    float HillMinHeight = 4, HillMaxHeight = 10;
    float NoiseAmplitude = 1.0f, NoiseScale = 24;
    int NoiseOctaves = 3;
    float ResourceMargin = 2;  // flat disc radius = resource radius + margin
    float SpawnRadius = 6;     // flat disc at each creature spawn point
    float Blend = 6;           // width of the ring over which a flat disc meets the slopes
    float MinFlatAboveSea = 0.5f;

    // None, with the line and the reason in *error, for an unknown key or a bad value.
    static std::optional<TerrainRecipe> Parse(const std::string& text, std::string* error);
};

}  // namespace sw::terraingen
