// Parsing the island recipe.
#include "tools/terraingen/TerrainRecipe.h"

#include <cmath>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace sw::terraingen {

namespace {

// Reads the recipe text into a TerrainRecipe. Parse keeps a table from setting name to target and
// allowed range, breaks each line into name and value settings, and writes every value that passes
// ToFloat and its range to its target. Whole-number settings are held in local floats and copied
// over after the last line. The minimum and maximum of the hills are compared at the end too,
// because either may be set first.
bool ToFloat(const std::string& text, float& out) {
    try {
        std::size_t used = 0;
        const float v = std::stof(text, &used);
        // stof accepts a numeric beginning, so used must cover the whole text: "3m" reads as 3
        // with one character used and fails. It also accepts "nan", which would slip through both
        // range comparisons in Parse if isfinite did not stop it.
        if (used != text.size() || !std::isfinite(v)) return false;
        out = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::optional<TerrainRecipe> TerrainRecipe::Parse(const std::string& text, std::string* error) {
    TerrainRecipe r;
    // Every key: where its value goes, and its allowed range.
    struct Slot {
        // Points into r or at a local of Parse, so the table is of use only during that call.
        float* Float = nullptr;
        float Min, Max;
    };
    // These values replace the struct's own defaults even when the text does not mention them, so
    // the two sets must be kept equal.
    float seed = 1, cells = 256, hills = 6, octaves = 3;
    const std::map<std::string, Slot> slots = {
        {"seed", {&seed, 0, 4294967295.0f}},
        {"size", {&r.Size, 1, 100000}},
        {"cells", {&cells, 1, 4096}},
        {"sea_level", {&r.SeaLevel, -1000, 1000}},
        {"base", {&r.Base, -1000, 1000}},
        {"shore.width", {&r.ShoreWidth, 0, 100000}},
        {"shore.depth", {&r.ShoreDepth, -1000, 1000}},
        {"shore.wobble", {&r.ShoreWobble, 0, 1000}},
        {"hills.count", {&hills, 0, 1000}},
        {"hills.min_radius", {&r.HillMinRadius, 0.1f, 100000}},
        {"hills.max_radius", {&r.HillMaxRadius, 0.1f, 100000}},
        {"hills.min_height", {&r.HillMinHeight, -1000, 1000}},
        {"hills.max_height", {&r.HillMaxHeight, -1000, 1000}},
        {"noise.amplitude", {&r.NoiseAmplitude, 0, 1000}},
        {"noise.scale", {&r.NoiseScale, 0.1f, 100000}},
        {"noise.octaves", {&octaves, 0, 12}},
        {"flat.resource_margin", {&r.ResourceMargin, 0, 1000}},
        {"flat.spawn_radius", {&r.SpawnRadius, 0, 1000}},
        {"flat.blend", {&r.Blend, 0, 1000}},
        {"flat.min_above_sea", {&r.MinFlatAboveSea, 0, 1000}},
    };
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Reads number by reference, so a message names the line in hand; for the checks after the
    // loop that is the last line read. error may be null.
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        std::string word;
        std::vector<std::pair<std::string, std::string>> settings;
        while (words >> word) {
            auto eq = word.find('=');
            if (eq == std::string::npos) {
                // A bare word sets the line's key itself, so "size 256" sets size; "shore
                // width=28" sets shore.width. One line may mix both forms.
                settings.emplace_back(key, word);
            } else {
                settings.emplace_back(key + "." + word.substr(0, eq), word.substr(eq + 1));
            }
        }
        if (settings.empty()) return fail("'" + key + "' has no value");
        for (const auto& [name, value] : settings) {
            auto slot = slots.find(name);
            if (slot == slots.end()) return fail("unknown setting '" + name + "'");
            float v = 0;
            if (!ToFloat(value, v)) return fail("'" + name + "' needs a number, not '" + value + "'");
            // Both bounds are allowed values. A setting given twice keeps the later value.
            if (v < slot->second.Min || v > slot->second.Max) return fail("'" + name + "' is out of range");
            *slot->second.Float = v;
        }
    }
    r.Seed = static_cast<std::uint32_t>(seed);
    // The cast drops a fraction, so cells 10.7 becomes 10.
    r.Cells = static_cast<int>(cells);
    r.HillCount = static_cast<int>(hills);
    r.NoiseOctaves = static_cast<int>(octaves);
    if (r.HillMinRadius > r.HillMaxRadius) return fail("hills: min_radius is above max_radius");
    if (r.HillMinHeight > r.HillMaxHeight) return fail("hills: min_height is above max_height");
    return r;
}

}  // namespace sw::terraingen
