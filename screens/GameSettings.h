// The player's own settings: music and effects volume, the left-hand layout of the HUD and
// the net graph. Kept in the profile's settings store (integers, so a damaged value reads as
// the default) and applied the moment they change.
#pragma once

#include <cstdint>

namespace sw {

struct GameSettings {
    static constexpr const char* MusicVolumeKey = "MusicVolume";      // 0..100
    static constexpr const char* EffectsVolumeKey = "EffectsVolume";  // 0..100
    static constexpr const char* LeftHandKey = "LeftHandLayout";      // 0 or 1
    static constexpr const char* NetGraphKey = "ShowNetGraph";        // 0 or 1

    int MusicVolume = 100;
    int EffectsVolume = 100;
    bool LeftHand = false;
    bool NetGraph = false;

    // From the store; a missing or out-of-range value gives its default.
    static GameSettings Load();
    // False (logged) when the store did not take every value.
    bool Save() const;
    // The volumes to the sound manager (the layout and the graph are the HUD's to apply).
    void ApplySound() const;

    bool operator==(const GameSettings&) const = default;
};

}  // namespace sw
