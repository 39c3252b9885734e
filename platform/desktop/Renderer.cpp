#include "platform/desktop/Renderer.h"

#include <epoxy/gl.h>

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
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (const auto& pass : passes) {
        if (pass) pass->Render(view);
    }
}

}  // namespace sw
