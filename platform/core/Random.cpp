#include "platform/core/Random.h"

#include "platform/core/Engine.h"

#include <random>

namespace sw {

namespace {

// The current engine's generator, seeded from the system on first use.
struct RandomSource {
    std::mt19937 Generator{std::random_device{}()};
};

std::mt19937& Source() { return Engine::CurrentServices().Get<RandomSource>().Generator; }

}  // namespace

float Random::Range(float min, float max) {
    if (!(max > min)) return min;
    // Closed interval: a uniform real in [0, 1] scaled, so max itself can come out.
    const double unit = static_cast<double>(Source()()) / static_cast<double>(std::mt19937::max());
    return static_cast<float>(min + (static_cast<double>(max) - min) * unit);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<long long> pick(min, static_cast<long long>(max) - 1);
    return static_cast<int>(pick(Source()));
}

float Random::Value() { return Range(0.0f, 1.0f); }

void Random::InitState(std::uint32_t seed) { Source().seed(seed); }

}  // namespace sw
