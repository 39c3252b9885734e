// Draws a static model (type name "MeshRenderer", setting "mesh": a path such as
// "Models/tree") at its object's world transform. The desktop renderer reads these; headless
// runs only load the model, so a missing one is found in tests. The model's loading is
// MeshRendererBase's.
#pragma once

#include "platform/world/MeshRendererBase.h"

namespace sw {

class MeshRenderer : public MeshRendererBase {};

}  // namespace sw
