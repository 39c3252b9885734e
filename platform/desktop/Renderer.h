// Draws a frame as an ordered list of passes: the world view first (terrain, entities,
// effects; depth-tested 3D), then the screen-space UI over it. A stage without a pass is
// skipped, so the UI runs before the world view exists and the world slots in later.
#pragma once

#include <array>
#include <glm/vec4.hpp>
#include <memory>

#include "platform/desktop/RenderPass.h"

namespace sw {

// Drawing order, back to front. Written once here; the renderer walks it in this order.
enum class ERenderStage {
    World,  // the island seen by the camera: terrain, entities, props, particle effects
    Ui,     // canvases of the retained UI tree in drawing order, painted with ImGui
    Count,
};

class Renderer {
public:
    // Puts `pass` in a stage (replacing what was there; null empties the stage).
    void SetPass(ERenderStage stage, std::unique_ptr<IRenderPass> pass);
    IRenderPass* Pass(ERenderStage stage) const;

    void SetClearColor(glm::vec4 color) { clearColor = color; }

    // Clears the framebuffer and runs every stage's pass in order.
    void RenderFrame(const FrameView& view);

    // Timed frames wait for the GPU after each stage (glFinish), so a stage's time is what it
    // costs to draw, not only to submit. Off in play; the developer overlay turns it on.
    void SetTimed(bool value) { timed = value; }
    bool IsTimed() const { return timed; }
    // Seconds the last frame spent in a stage (zero for an empty one).
    double StageSeconds(ERenderStage stage) const { return stageSeconds[static_cast<std::size_t>(stage)]; }

private:
    std::array<std::unique_ptr<IRenderPass>, static_cast<std::size_t>(ERenderStage::Count)> passes;
    glm::vec4 clearColor{0.12f, 0.16f, 0.20f, 1.0f};
    std::array<double, static_cast<std::size_t>(ERenderStage::Count)> stageSeconds{};
    bool timed = false;
};

}  // namespace sw
