// Icons of props: a model drawn from above at an angle (its +Z end up and right), flat shaded
// on a transparent square, saved as a 32-bit BMP with alpha (what the UI's image loader reads);
// and the program's own icon, a PNG (what desktops and the window's icon read).
#pragma once

#include "tools/meshgen/MeshBuilder.h"

#include <string>

namespace meshgen {

bool WriteIcon(const MeshBuilder& model, const std::string& file, int size = 64);
// The program's icon for the desktop: the model on a round patch of sea, a PNG of `size` pixels.
bool WriteAppIcon(const MeshBuilder& model, const std::string& file, int size);

}  // namespace meshgen
