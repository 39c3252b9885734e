// The UI stage of the renderer: paints the retained UI tree of the engine's world with
// ImGui, every element of every canvas in drawing order (UiTree::Elements), over the world
// view. Images and bars as part-filled rectangles (sprites when their texture loads), texts as
// colour runs, buttons with pressed and disabled looks, input fields with placeholder and
// caret. Elements below a scroll view are clipped to it (ImGui clip rects), those scrolled out
// are skipped, and a view's scrollbar goes above its content. Every text's characters are asked
// of the font atlas before the frame is begun.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/desktop/RenderPass.h"
#include "platform/desktop/UiPainter.h"

namespace sw {

class DesktopInput;
class Engine;
class ImGuiLayer;
class TextureCache;

class UiPass final : public IRenderPass {
public:
    UiPass(Engine& engine, ImGuiLayer& layer, const DesktopInput* input);
    ~UiPass() override;
    std::string_view Name() const override { return "UI"; }
    void Render(const FrameView& view) override;
    // Painted with ImGui above the whole UI, inside the same ImGui frame (the developer overlay).
    void SetOverlay(std::function<void()> paint) { overlay = std::move(paint); }

private:
    Engine& engine;
    ImGuiLayer& layer;
    const DesktopInput* input;  // pressed and hover looks; none in tests without input
    UiPainter painter;
    std::unique_ptr<TextureCache> textures;
    std::function<void()> overlay;
};

}  // namespace sw
