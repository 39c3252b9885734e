// The island's height field.
#include "tools/terraingen/TerrainGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sw::terraingen {

namespace {

// A small fixed generator (splitmix64), so the island is the same on every machine.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state(seed) {}
    std::uint64_t Next() {
        // Only this addition moves the state; the mixing below works on a copy, so even seed 0
        // gives changing values.
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Keeps the top 24 bits, which a float holds exactly, so the result starts at 0 and never
    // reaches 1.
    float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1 << 24); }
    float Between(float a, float b) { return a + (b - a) * Unit(); }

private:
    std::uint64_t state;
};

// Eases from 0 to 1 with a flat slope at both ends: 0.25 gives 0.15625 and 0.5 gives 0.5. The
// clamp lets callers pass distances beyond the range.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Value noise on an integer lattice, hashed from the seed.
float Lattice(std::uint32_t seed, int x, int z) {
    std::uint64_t h = seed;
    // Negative coordinates wrap to unsigned values before they are multiplied. The two different
    // multipliers keep point (1, 2) from hashing like (2, 1).
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) * 0x9e3779b97f4a7c15ULL;
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(z)) * 0xc2b2ae3d27d4eb4fULL;
    Rng r(h);
    return r.Unit() * 2.0f - 1.0f;
}

// Blends the four lattice values around the point, first along x, then along z. floor is needed
// below zero: -0.5 lies in cell -1 with fraction 0.5, where a plain cast would pick cell 0.
// Neighbouring cells share their corner values, so no seams appear between them.
float Noise(std::uint32_t seed, float x, float z) {
    const int ix = static_cast<int>(std::floor(x)), iz = static_cast<int>(std::floor(z));
    const float fx = Smooth(x - static_cast<float>(ix)), fz = Smooth(z - static_cast<float>(iz));
    const float a = Lattice(seed, ix, iz), b = Lattice(seed, ix + 1, iz);
    const float c = Lattice(seed, ix, iz + 1), d = Lattice(seed, ix + 1, iz + 1);
    return (a * (1 - fx) + b * fx) * (1 - fz) + (c * (1 - fx) + d * fx) * fz;
}

struct Hill {
    float X, Z, Radius, Height;
};

}  // namespace

// Works in passes that must keep their order: draw the hills, fill the grid from natural, pull
// samples near flat places towards their levels, then write the discs over the result. Cells must
// be at least 1, as it divides the size; Parse enforces that for recipes read from text.
Heightmap Generate(const TerrainRecipe& recipe, const std::vector<FlatPlace>& flats) {
    const int samples = recipe.Cells + 1;
    const float cell = recipe.Size / static_cast<float>(recipe.Cells);
    Rng rng(recipe.Seed);
    std::vector<Hill> hills;
    for (int i = 0; i < recipe.HillCount; ++i) {
        Hill h{};
        // All draws come from one generator, so their order decides the island; an extra draw here
        // would change everything after it. Raising HillCount alone keeps the earlier hills as
        // they were.
        h.X = rng.Between(recipe.ShoreWidth, recipe.Size - recipe.ShoreWidth);
        h.Z = rng.Between(recipe.ShoreWidth, recipe.Size - recipe.ShoreWidth);
        h.Radius = rng.Between(recipe.HillMinRadius, recipe.HillMaxRadius);
        h.Height = rng.Between(recipe.HillMinHeight, recipe.HillMaxHeight);
        hills.push_back(h);
    }

    std::vector<float> heights(static_cast<std::size_t>(samples) * samples);
    auto natural = [&](float x, float z) {
        float h = recipe.Base;
        for (const Hill& hill : hills) {
            const float dx = x - hill.X, dz = z - hill.Z;
            // Full height at the centre and about 37% of it at one Radius, so Radius sets the
            // width of a hill and not its limit.
            h += hill.Height * std::exp(-(dx * dx + dz * dz) / (hill.Radius * hill.Radius));
        }
        float amplitude = recipe.NoiseAmplitude, scale = recipe.NoiseScale;
        for (int o = 0; o < recipe.NoiseOctaves; ++o) {
            // Each octave gets its own seed, so the finer ones do not repeat the coarse pattern.
            // Starting from amplitude 1 and scale 24, the next are 0.5 at 12 and 0.25 at 6.
            h += amplitude * Noise(recipe.Seed + static_cast<std::uint32_t>(o) * 7919u, x / scale, z / scale);
            amplitude *= 0.5f;
            scale *= 0.5f;
        }
        // Distance to the nearest side, 0 on the border itself.
        float edge = std::min({x, z, recipe.Size - x, recipe.Size - z});
        // A wobbling coastline instead of a square one; none at the very edge, which stays sea.
        if (recipe.ShoreWobble > 0)
            edge += recipe.ShoreWobble * Noise(recipe.Seed + 104729u, x / 40.0f, z / 40.0f) * Smooth(edge / recipe.ShoreWobble);
        // With ShoreWidth 28, an edge value of 14 gives 0.5, a height halfway between ShoreDepth
        // and the inland ground. Width 0 turns the shore off and avoids the division.
        const float shore = recipe.ShoreWidth > 0 ? Smooth(edge / recipe.ShoreWidth) : 1.0f;
        return recipe.ShoreDepth + (h - recipe.ShoreDepth) * shore;
    };
    for (int j = 0; j < samples; ++j)
        for (int i = 0; i < samples; ++i)
            heights[static_cast<std::size_t>(j) * samples + i] =
                natural(static_cast<float>(i) * cell, static_cast<float>(j) * cell);

    // Each flat place takes the natural height at its centre (kept above the sea). The blend
    // ring pulls the slopes towards that level; then every disc is set exactly, so each place
    // is level ground however the rings of its neighbours overlap it.
    // Places whose discs overlap (a tree beside a spawn point) form one level area: each group
    // takes the mean of its members' natural heights.
    std::vector<std::size_t> group(flats.size());
    // Every place starts as its own group; root follows the links to the group's representative
    // and shortens the chain on the way.
    for (std::size_t k = 0; k < flats.size(); ++k) group[k] = k;
    auto root = [&](std::size_t k) {
        while (group[k] != k) k = group[k] = group[group[k]];
        return k;
    };
    // Discs that only touch count as overlapping. Groups join in chains: if A meets B and B meets
    // C, all three share one level even when A and C lie apart.
    for (std::size_t a = 0; a < flats.size(); ++a)
        for (std::size_t b = a + 1; b < flats.size(); ++b)
            if (std::hypot(flats[a].X - flats[b].X, flats[a].Z - flats[b].Z) <= flats[a].Radius + flats[b].Radius)
                group[root(b)] = root(a);
    std::vector<float> sum(flats.size(), 0.0f);
    std::vector<int> members(flats.size(), 0);
    for (std::size_t k = 0; k < flats.size(); ++k) {
        // Asks natural at the exact centre, which may fall between grid samples.
        sum[root(k)] += natural(flats[k].X, flats[k].Z);
        members[root(k)]++;
    }
    std::vector<float> levels;
    // One level per place, equal within a group, so later loops can index by place without asking
    // for the root.
    for (std::size_t k = 0; k < flats.size(); ++k)
        levels.push_back(std::max(sum[root(k)] / static_cast<float>(members[root(k)]),
                                  recipe.SeaLevel + recipe.MinFlatAboveSea));
    for (int j = 0; j < samples; ++j)
        for (int i = 0; i < samples; ++i) {
            const float x = static_cast<float>(i) * cell, z = static_cast<float>(j) * cell;
            float& h = heights[static_cast<std::size_t>(j) * samples + i];
            float weightSum = 0, target = 0;
            for (std::size_t k = 0; k < flats.size(); ++k) {
                // Zero or less inside the disc, otherwise the distance out from its rim.
                const float d = std::hypot(x - flats[k].X, z - flats[k].Z) - flats[k].Radius;
                const float w = d <= 0 ? 1.0f : (recipe.Blend > 0 ? 1.0f - Smooth(d / recipe.Blend) : 0.0f);
                if (w <= 0) continue;
                weightSum += w;
                target += w * levels[k];
            }
            if (weightSum <= 0) continue;
            // The division makes the target a weighted mean of the levels, and the cap stops
            // overlapping rings from overshooting it. Two rings of weight 0.8 with levels 4 and 6
            // pull fully to 5; a single ring of weight 0.4 moves the ground 40% of the way.
            const float pull = std::min(weightSum, 1.0f);
            h = h * (1 - pull) + (target / weightSum) * pull;
        }
    for (std::size_t k = 0; k < flats.size(); ++k) {
        const FlatPlace& f = flats[k];
        // The box is rounded outwards and clipped to the grid, so a disc reaching past the border
        // writes no sample outside it.
        const int i0 = std::max(0, static_cast<int>(std::floor((f.X - f.Radius) / cell)));
        const int i1 = std::min(samples - 1, static_cast<int>(std::ceil((f.X + f.Radius) / cell)));
        const int j0 = std::max(0, static_cast<int>(std::floor((f.Z - f.Radius) / cell)));
        const int j1 = std::min(samples - 1, static_cast<int>(std::ceil((f.Z + f.Radius) / cell)));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                if (std::hypot(static_cast<float>(i) * cell - f.X, static_cast<float>(j) * cell - f.Z) <= f.Radius)
                    heights[static_cast<std::size_t>(j) * samples + i] = levels[k];
    }
    return *Heightmap::FromSamples(samples, samples, cell, std::move(heights));
}

}  // namespace sw::terraingen
