// Uniform random numbers for game code. The game asks for numbers from anywhere, as the engine it
// was written against allows; each engine has its own source (Engine::CurrentServices), so one
// engine's draws never shift another's, and tests make it repeatable with InitState.
#pragma once

#include <cstdint>

namespace sw {

class Random {
public:
    // A float in [min, max] (both ends included); min when max < min.
    static float Range(float min, float max);
    // An int in [min, max) (max excluded); min when max <= min.
    static int Range(int min, int max);
    // A float in [0, 1].
    static float Value();
    // Restarts the sequence: the same seed gives the same numbers.
    static void InitState(std::uint32_t seed);
};

}  // namespace sw
