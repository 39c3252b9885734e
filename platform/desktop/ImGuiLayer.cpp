/*
 * Owns one ImGui context with its SDL2 and OpenGL3 backends and a font atlas that grows with the
 * texts shown. Create loads the font bytes and gathers characters but bakes nothing; BeginFrame
 * bakes when atlasDirty is set or the pixel scale has changed. Each BeginFrame needs a matching
 * EndFrame, and the UI is built between them.
 */
#include "platform/desktop/ImGuiLayer.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <fstream>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/desktop/FontLocator.h"

namespace sw {

// The window is kept by reference and used again in the destructor, so it must outlive the layer.
ImGuiLayer::ImGuiLayer(DesktopWindow& window, const FontOptions& options) : window(window), options(options) {}

std::unique_ptr<ImGuiLayer> ImGuiLayer::Create(DesktopWindow& window, const FontOptions& options,
                                               std::string& error) {
    std::unique_ptr<ImGuiLayer> layer(new ImGuiLayer(window, options));
    IMGUI_CHECKVERSION();
    layer->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(layer->context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini beside the game
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();

    window.MakeCurrent();
    if (!ImGui_ImplSDL2_InitForOpenGL(window.Handle(), window.GlContext())) {
        error = "the ImGui SDL2 backend did not start";
        return nullptr;
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        // This shutdown clears the platform data, so the destructor's test finds nothing left to
        // shut down.
        ImGui_ImplSDL2_Shutdown();
        error = "the ImGui OpenGL3 backend did not start";
        return nullptr;
    }
    std::optional<std::string> path = FontLocator::FindCjkFont(options.Path);
    if (path) {
        std::ifstream in(*path, std::ios::binary);
        layer->fontBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        layer->fontPath = *path;
    }
    // Not a failure: Create carries on, and RebuildAtlas falls back to ImGui's built-in font.
    if (layer->fontBytes.empty()) {
        Log::Error("no CJK font found (install fonts-wqy-microhei or pass --font): Chinese texts will not show");
        layer->fontPath.clear();
    }
    // The cast relies on ImWchar being 16 bits wide, ImGui's default.
    layer->glyphs.AddRanges(reinterpret_cast<const std::uint16_t*>(io.Fonts->GetGlyphRangesChineseSimplifiedCommon()));
    if (!options.ContentFolder.empty()) layer->glyphs.AddFolderTexts(options.ContentFolder);
    return layer;
}

ImGuiLayer::~ImGuiLayer() {
    if (!context) return;
    ImGui::SetCurrentContext(context);
    window.MakeCurrent();
    // Create can stop half way, so only a backend that did start is shut down.
    if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
    if (ImGui::GetIO().BackendPlatformUserData) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context);
}

bool ImGuiLayer::ProcessEvent(const SDL_Event& event) {
    ImGui::SetCurrentContext(context);
    ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    return (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT) &&
           io.WantTextInput;
}

void ImGuiLayer::RequestGlyphs(std::string_view utf8) {
    // Only marks the atlas: several requests before the next BeginFrame cost a single rebuild.
    if (glyphs.AddText(utf8)) atlasDirty = true;
}

// While a rebuild is pending the answer is no, even for characters the current atlas holds.
bool ImGuiLayer::HasGlyph(char32_t c) const { return glyphs.Contains(c) && !atlasDirty && font; }

void ImGuiLayer::RebuildAtlas() {
    ImGuiIO& io = ImGui::GetIO();
    // Bake at the framebuffer's scale so texts stay sharp on high-DPI screens; ImGui's own
    // widgets are scaled back to points.
    bakedScale = window.PixelScale();
    if (bakedScale <= 0) bakedScale = 1.0f;
    io.Fonts->Clear();
    ImFontConfig config;
    // Thousands of CJK glyphs: no horizontal oversampling, or the atlas triples in width.
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    // The atlas only points at fontBytes, and at glyphRanges too, so both members must stay alive
    // and unchanged while it uses them.
    config.FontDataOwnedByAtlas = false;
    glyphRanges = glyphs.Ranges();
    font = nullptr;
    if (!fontBytes.empty()) {
        font = io.Fonts->AddFontFromMemoryTTF(fontBytes.data(), static_cast<int>(fontBytes.size()),
                                              options.PixelSize * bakedScale, &config,
                                              reinterpret_cast<const ImWchar*>(glyphRanges.data()));
    }
    if (!font) {
        ImFontConfig fallback;
        fallback.SizePixels = options.PixelSize * bakedScale;
        font = io.Fonts->AddFontDefault(&fallback);
    }
    // With PixelSize 20 and scale 2 the font is baked at 40 pixels, and 0.5 brings it back to 20
    // points.
    io.FontGlobalScale = 1.0f / bakedScale;
    io.Fonts->Build();
    // Before the first NewFrame there is no texture to replace; that call uploads the atlas built
    // here.
    if (deviceReady) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    atlasDirty = false;
    ++rebuilds;
}

void ImGuiLayer::BeginFrame() {
    ImGui::SetCurrentContext(context);
    if (window.PixelScale() != bakedScale) atlasDirty = true;  // moved to a screen of another DPI
    // Must precede ImGui::NewFrame, which locks the atlas until the frame ends.
    if (atlasDirty) RebuildAtlas();
    ImGui_ImplOpenGL3_NewFrame();  // the first call creates the device objects and font texture
    deviceReady = true;
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void ImGuiLayer::EndFrame() {
    ImGui::SetCurrentContext(context);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace sw
