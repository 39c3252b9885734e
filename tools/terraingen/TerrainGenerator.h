// Turns a recipe and the island's flat places into heights: a base plateau with hills and
// value noise, a shore falling into the sea towards every edge, then flat discs at every
// flat place, blended into the slopes around them.
#pragma once

#include <vector>

#include "platform/terrain/Heightmap.h"
#include "tools/terraingen/TerrainRecipe.h"

namespace sw::terraingen {

struct FlatPlace {
    float X = 0, Z = 0;  // ground plane
    float Radius = 1;    // flat out to here
};

Heightmap Generate(const TerrainRecipe& recipe, const std::vector<FlatPlace>& flats);

}  // namespace sw::terraingen
