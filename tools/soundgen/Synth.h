// Renders a recipe into mono samples in [-1, 1]. Deterministic: the noise generator is
// seeded from the clip's name, so a rebuild writes the same bytes.
#pragma once

#include <vector>

#include "tools/soundgen/Recipe.h"

namespace sw::soundgen {

std::vector<float> Render(const Recipe& recipe, int sampleRate);

}  // namespace sw::soundgen
