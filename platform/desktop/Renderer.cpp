/*
 * Clears the window's framebuffer, then runs the pass of each filled stage in enum order and
 * records how long it took.
 */
#include "platform/desktop/Renderer.h"

#include <epoxy/gl.h>

#include <chrono>

namespace sw {

void Renderer::SetPass(ERenderStage stage, std::unique_ptr<IRenderPass> pass) {
    passes[static_cast<std::size_t>(stage)] = std::move(pass);
}

IRenderPass* Renderer::Pass(ERenderStage stage) const {
    return passes[static_cast<std::size_t>(stage)].get();
}

void Renderer::RenderFrame(const FrameView& view) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, view.DrawableSize.x, view.DrawableSize.y);
    // glClear obeys the scissor box, so one left on by an earlier pass would limit the clear.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    using Clock = std::chrono::steady_clock;
    for (std::size_t stage = 0; stage < passes.size(); ++stage) {
        // Reset before the skip, so an emptied stage reports zero and not its last time.
        stageSeconds[stage] = 0;
        if (!passes[stage]) continue;
        const auto start = Clock::now();
        passes[stage]->Render(view);
        if (timed) glFinish();
        stageSeconds[stage] = std::chrono::duration<double>(Clock::now() - start).count();
    }
}

}  // namespace sw
