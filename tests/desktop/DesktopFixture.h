// A window with ImGui on the private display, and a way to render frames of test painting
// and take the last one's screenshot.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/DesktopWindow.h"
#include "platform/desktop/ImGuiLayer.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/Screenshot.h"

namespace sw::test {

// A pass that paints whatever the test asks inside one ImGui frame.
class ImGuiTestPass final : public IRenderPass {
public:
    ImGuiTestPass(ImGuiLayer& layer, std::function<void()> paint) : layer(layer), paint(std::move(paint)) {}
    std::string_view Name() const override { return "test"; }
    void Render(const FrameView&) override {
        layer.BeginFrame();
        paint();
        layer.EndFrame();
    }

private:
    ImGuiLayer& layer;
    std::function<void()> paint;
};

inline FrameView ViewOf(const DesktopWindow& window) {
    return {window.Size(), window.DrawableSize(), window.PixelScale(), 0};
}

// Background of the test frames: exact in 8 bits (0x336699).
constexpr std::uint32_t kBackground = 0x336699FF;

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window = DesktopWindow::Open({"test", 640, 360, false, false}, error);
        ASSERT_TRUE(window) << error;
        layer = ImGuiLayer::Create(*window, {}, error);
        ASSERT_TRUE(layer) << error;
    }
    void TearDown() override {
        layer.reset();
        window.reset();
    }

    // Renders `frames` frames painting with `paint` and returns the last one's picture.
    Screenshot RenderFrames(const std::function<void()>& paint, int frames = 2) {
        Renderer renderer;
        renderer.SetClearColor({0.2f, 0.4f, 0.6f, 1});
        renderer.SetPass(ERenderStage::Ui, std::make_unique<ImGuiTestPass>(*layer, paint));
        std::optional<Screenshot> shot;
        for (int frame = 0; frame < frames; ++frame) {
            renderer.RenderFrame(ViewOf(*window));
            if (frame == frames - 1) shot = Screenshot::Capture(window->DrawableSize());
            window->Swap();
        }
        return *shot;
    }

    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<ImGuiLayer> layer;
};

}  // namespace sw::test
