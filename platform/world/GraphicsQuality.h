// How richly the world is drawn, one engine service (Engine::Services) the renderer reads each
// frame and the settings write:
//   Low     per-vertex light, blob shadows, flat water (the cheapest picture);
//   Medium  per-pixel sun and sky light, terrain materials, water with foam, a sky gradient,
//           a sun shadow map with 2 x 2 filtering, grass and flowers near the camera;
//   High    the same with a sharper, wider-filtered shadow map and denser grass.
// The target ring, hit flashes and the fading of what hides the local role show at every level.
#pragma once

#include <optional>
#include <string_view>

namespace sw {

enum class EGraphicsQuality { Low = 0, Medium = 1, High = 2 };

struct GraphicsOptions {
    // Low until the settings say otherwise: a world drawn without them (tests, tools) looks as
    // it always did.
    EGraphicsQuality Quality = EGraphicsQuality::Low;

    // "low", "medium", "high" (the command line's and the log's words); none for anything else.
    static std::optional<EGraphicsQuality> Parse(std::string_view name) {
        if (name == "low") return EGraphicsQuality::Low;
        if (name == "medium") return EGraphicsQuality::Medium;
        if (name == "high") return EGraphicsQuality::High;
        return std::nullopt;
    }
    static const char* Name(EGraphicsQuality quality) {
        switch (quality) {
            case EGraphicsQuality::Low: return "low";
            case EGraphicsQuality::Medium: return "medium";
            case EGraphicsQuality::High: return "high";
        }
        return "low";
    }
};

}  // namespace sw
