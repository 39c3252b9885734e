// Many quads in one instanced draw: the corners of one quad (-1..1, a triangle strip) at
// attribute 0, and per-instance floats, refilled every draw, at attributes 1, 2, ... (four
// floats each). The blob shadows and the particles are drawn with these. Made and destroyed
// with a current GL context.
#pragma once

#include <vector>

namespace sw {

class InstancedQuads {
public:
    // `attributes` four-float attributes per instance.
    explicit InstancedQuads(int attributes);
    ~InstancedQuads();
    InstancedQuads(const InstancedQuads&) = delete;
    InstancedQuads& operator=(const InstancedQuads&) = delete;

    int FloatsPerInstance() const { return floatsPerInstance; }
    // Uploads `instances` (whole instances, attribute after attribute) and draws them with the
    // program in use; returns how many were drawn.
    int Draw(const std::vector<float>& instances);

private:
    unsigned vao = 0, corners = 0, instanceBuffer = 0;
    int floatsPerInstance = 0;
};

}  // namespace sw
