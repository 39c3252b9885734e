// Icons of props: a model drawn from above at an angle (its +Z end up and right), flat shaded
// on a transparent square, saved as a 32-bit BMP with alpha (what the UI's image loader reads).
#pragma once

#include "tools/meshgen/MeshBuilder.h"

#include <string>

namespace meshgen {

bool WriteIcon(const MeshBuilder& model, const std::string& file, int size = 64);

}  // namespace meshgen
