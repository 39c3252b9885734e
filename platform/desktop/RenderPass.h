// One stage of drawing a frame. The renderer runs its passes in a fixed order into the
// window's framebuffer; each pass sets the GL state it needs and leaves no state it changed
// that the next pass relies on (depth test, blending, bound program).
#pragma once

#include <glm/vec2.hpp>
#include <string_view>

namespace sw {

struct FrameView {
    glm::ivec2 WindowSize{0};    // points: the space of UI rectangles and pointer positions
    glm::ivec2 DrawableSize{0};  // framebuffer pixels: the viewport
    float PixelScale = 1.0f;     // pixels per point
    double Time = 0;             // frame clock, seconds
};

class IRenderPass {
public:
    virtual ~IRenderPass() = default;
    virtual std::string_view Name() const = 0;
    virtual void Render(const FrameView& view) = 0;
};

}  // namespace sw
