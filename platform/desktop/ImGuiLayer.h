// Dear ImGui on the window: the context, the SDL2 and OpenGL3 backends, and the font atlas
// baked from a CJK font over the glyphs the game needs. Texts ask for their characters
// before they are painted (RequestGlyphs); new characters rebuild the atlas before the next
// frame begins, so nothing the game shows falls back to a missing-glyph box.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/GlyphSet.h"

struct ImFont;
struct ImGuiContext;
union SDL_Event;

namespace sw {

class DesktopWindow;

struct FontOptions {
    std::string Path;           // empty: find a CJK font on the system
    float PixelSize = 32.0f;    // the size the atlas is baked at, in points
    std::string ContentFolder;  // when set, the content's text files seed the glyph set
};

class ImGuiLayer {
public:
    // None (with `error` filled) when the OpenGL backend cannot start. A missing CJK font
    // is logged and ImGui's built-in font is used instead.
    static std::unique_ptr<ImGuiLayer> Create(DesktopWindow& window, const FontOptions& options,
                                              std::string& error);
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    // Feeds ImGui's own widgets (developer overlays); true when one of them has the keyboard.
    bool ProcessEvent(const SDL_Event& event);

    // Asks for every character of a text; the atlas holds them from the next BeginFrame.
    void RequestGlyphs(std::string_view utf8);

    void BeginFrame();  // rebuilds the atlas when glyphs were requested, then starts a frame
    void EndFrame();    // renders the frame's draw lists into the current framebuffer

    ImFont* Font() const { return font; }
    float BakedSize() const { return options.PixelSize; }
    const std::string& FontPath() const { return fontPath; }  // empty: the built-in font
    std::size_t AtlasRebuilds() const { return rebuilds; }

private:
    ImGuiLayer(DesktopWindow& window, const FontOptions& options);
    void RebuildAtlas();

    DesktopWindow& window;
    FontOptions options;
    ImGuiContext* context = nullptr;
    ImFont* font = nullptr;
    std::string fontPath;
    std::vector<std::uint8_t> fontBytes;  // the font file, kept so rebuilds need no disk read
    GlyphSet glyphs;
    std::vector<std::uint16_t> glyphRanges;  // must outlive the atlas build that reads them
    bool atlasDirty = true;
    bool deviceReady = false;
    float bakedScale = 1.0f;
    std::size_t rebuilds = 0;
};

}  // namespace sw
