// The player's own settings: music and effects volume, the left-hand layout of the HUD, the
// net graph and the graphics quality. Kept in the profile's settings store (integers, so a damaged value reads as
// the default) and applied the moment they change.
#pragma once

#include <cstdint>

#include "platform/world/GraphicsQuality.h"

namespace sw {

class Engine;

struct GameSettings {
    static constexpr const char* MusicVolumeKey = "MusicVolume";      // 0..100
    static constexpr const char* EffectsVolumeKey = "EffectsVolume";  // 0..100
    static constexpr const char* LeftHandKey = "LeftHandLayout";      // 0 or 1
    static constexpr const char* NetGraphKey = "ShowNetGraph";        // 0 or 1
    static constexpr const char* GraphicsKey = "GraphicsQuality";     // 0 low, 1 medium, 2 high

    int MusicVolume = 100;
    int EffectsVolume = 100;
    bool LeftHand = false;
    bool NetGraph = false;
    EGraphicsQuality Graphics = EGraphicsQuality::Medium;

    // From the store; a missing or out-of-range value gives its default.
    static GameSettings Load();
    // False (logged) when the store did not take every value.
    bool Save() const;
    // The volumes to the sound manager (the layout and the graph are the HUD's to apply).
    void ApplySound() const;
    // The graphics quality to the engine's renderer (read from the next frame on).
    void ApplyGraphics(Engine& engine) const;

    bool operator==(const GameSettings&) const = default;
};

}  // namespace sw
