// The sea as a GPU mesh: a flat square at height 0 around the island's middle, in cells fine
// enough to carry the waves the lit program's sea mode adds per vertex (uSea, uTime). White and
// a little transparent: the shader colours it, and the sea floor shows through where it is
// shallow. Made and destroyed with a current GL context.
#pragma once

#include "platform/desktop/LitMesh.h"

namespace sw {

class SeaMesh {
public:
    // Half the square's side, world units.
    static constexpr float HalfSize = 640.0f;

    SeaMesh();

    int IndexCount() const { return mesh.IndexCount(); }
    // Draws it with the program in use (the lit program in its sea mode, or the water program).
    void Draw() const { mesh.Draw(); }

private:
    LitMesh mesh;
};

}  // namespace sw
