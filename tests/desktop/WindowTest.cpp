// The window, its GL context, the CJK font atlas and the screenshot path, under Xvfb.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <functional>

#include "tests/desktop/DesktopFixture.h"
#include "tests/desktop/PixelStats.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

using WindowTest = test::WindowFixture;

TEST_F(WindowTest, DrawsChineseGlyphsIntoTheSavedScreenshot) {
    ASSERT_FALSE(layer->FontPath().empty()) << "fonts-wqy-microhei is not installed";
    // 鳕 and 鲷 are outside the common simplified set: only the request puts them in the atlas.
    const std::string text = "请输入名字 鳕鲷";
    layer->RequestGlyphs(text);

    Renderer renderer;
    renderer.SetClearColor({0.2f, 0.4f, 0.6f, 1});
    renderer.SetPass(ERenderStage::Ui, std::make_unique<test::ImGuiTestPass>(*layer, [&] {
        ImGui::GetForegroundDrawList()->AddText(layer->Font(), 40.0f, ImVec2(40, 100), IM_COL32(255, 255, 255, 255),
                                                text.c_str());
    }));
    std::optional<Screenshot> shot;
    for (int frame = 0; frame < 3; ++frame) {
        renderer.RenderFrame(test::ViewOf(*window));
        if (frame == 2) shot = Screenshot::Capture(window->DrawableSize());
        window->Swap();
    }
    for (char32_t c : {U'请', U'名', U'鳕', U'鲷'}) {
        EXPECT_NE(layer->Font()->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << "U+" << std::hex
                                                                                          << static_cast<int>(c);
    }

    const fs::path file = fs::temp_directory_path() / ("shot-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(shot->SavePng(file.string(), error)) << error;
    std::optional<Screenshot> loaded = Screenshot::LoadPng(file.string(), error);
    ASSERT_TRUE(loaded) << error;
    test::KeepShot(file, "chinese-text");
    ASSERT_EQ(loaded->Width(), window->DrawableSize().x);
    ASSERT_EQ(loaded->Height(), window->DrawableSize().y);
    EXPECT_EQ(loaded->Rgba(), shot->Rgba());

    const std::uint32_t background = loaded->Pixel(0, 0);
    EXPECT_EQ(background >> 8, 0x336699u) << std::hex << background;
    // Text: many anti-aliased shades in its rectangle, a fair share of it inked.
    const auto textArea = test::Measure(*loaded, 40, 100, 360, 48, background);
    EXPECT_GT(textArea.Distinct, 20u);
    EXPECT_GT(textArea.Differing, textArea.Total / 10);
    EXPECT_LT(textArea.Differing, textArea.Total * 9 / 10);
    // Nothing was drawn below the text.
    EXPECT_EQ(test::Measure(*loaded, 0, 200, 640, 160, background).Differing, 0u);
}

TEST_F(WindowTest, ResizeChangesTheFramebufferAndTheScreenshot) {
    SDL_SetWindowSize(window->Handle(), 500, 300);
    // The X server answers the resize asynchronously: wait for its notice (bounded).
    bool resized = false;
    SDL_Event event;
    for (int i = 0; i < 100 && !resized && SDL_WaitEventTimeout(&event, 20) >= 0; ++i) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized = true;
        event = {};
    }
    ASSERT_TRUE(resized);
    EXPECT_EQ(window->Size(), glm::ivec2(500, 300));
    Renderer renderer;
    renderer.SetPass(ERenderStage::Ui, std::make_unique<test::ImGuiTestPass>(*layer, [] {}));
    renderer.RenderFrame(test::ViewOf(*window));
    Screenshot shot = Screenshot::Capture(window->DrawableSize());
    EXPECT_EQ(shot.Width(), 500);
    EXPECT_EQ(shot.Height(), 300);
    window->Swap();

    // A window shrunk to nothing renders and captures an empty picture, no crash.
    std::string error;
    EXPECT_FALSE(Screenshot(0, 0, {}).SavePng("/tmp/never.png", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace sw
