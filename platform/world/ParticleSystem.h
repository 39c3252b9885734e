// A particle system as data, simulated on the frame clock in Update (frame delta). Settings
// (all optional):
//   "duration" s (5), "loop" (false), "playOnAwake" (false), "maxParticles" (1000),
//   "rate" particles per second (10), "bursts" [{"time": s, "count": n}],
//   "lifetime" s or [min, max] (1), "speed" units/s or [min, max] (1),
//   "size" or [min, max] start size (1), "sizeOverLife" [[t, factor], ...],
//   "color" [r, g, b, a] start colour, "colorOverLife" [[t, r, g, b, a], ...] (replaces "color"),
//   "gravity" gravity factor (0; 1 = 9.81 units/s^2 down),
//   "shape" {"type": "point" | "sphere" | "hemisphere" | "cone" | "box", "radius", "angle"
//            (cone half-angle, degrees), "size" [x, y, z] (box)}; cones open along local +y.
// Particles live in world space: moving the object does not drag the ones already emitted.
// Emission runs for `duration` (then again from the start when looping); IsPlaying stays true
// until the last particle dies after emission ended or Stop was called.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

#include "platform/core/Component.h"

namespace sw {

class ParticleSystem : public Component {
public:
    struct Particle {
        glm::vec3 Position{0};
        glm::vec3 Velocity{0};
        float Age = 0;
        float Lifetime = 1;
        float StartSize = 1;
        float Size = 1;        // current: start size x size over life
        glm::vec4 Color{1};    // current colour
    };
    struct Burst {
        float Time = 0;
        int Count = 0;
    };
    enum class EShape { Point, Sphere, Hemisphere, Cone, Box };

    // Settings as in the file comment.
    float Duration = 5.0f;
    bool Loop = false;
    bool PlayOnAwake = false;
    int MaxParticles = 1000;
    float Rate = 10.0f;
    std::vector<Burst> Bursts;
    glm::vec2 Lifetime{1, 1};
    glm::vec2 StartSpeed{1, 1};
    glm::vec2 StartSize{1, 1};
    std::vector<glm::vec2> SizeOverLife;   // (t, factor), ascending t; empty: constant
    std::vector<glm::vec4> ColorKeys;      // colours; with ColorTimes: over life
    std::vector<float> ColorTimes;
    float Gravity = 0.0f;
    EShape Shape = EShape::Point;
    float ShapeRadius = 1.0f;
    float ShapeAngle = 25.0f;
    glm::vec3 ShapeSize{1, 1, 1};

    void Configure(const nlohmann::json& settings);

    // Starts emitting from time 0 (a playing system restarts its cycle; live particles stay).
    void Play();
    // Stops emitting; live particles play out, or vanish at once with clear.
    void Stop(bool clear = false);
    // Emitting, or particles still alive.
    bool IsPlaying() const;
    bool IsEmitting() const { return emitting; }
    // Seconds into the current emission cycle.
    float Time() const { return time; }

    const std::vector<Particle>& Particles() const { return particles; }
    std::size_t ParticleCount() const { return particles.size(); }

    // Advances the simulation by dt seconds (Update passes the frame delta).
    void Simulate(float dt);

protected:
    void Start() override;
    void Update() override;

private:
    void Emit(int count);
    void EmitBursts(float until, bool inclusive);
    float SizeFactor(float t) const;
    glm::vec4 ColorAt(float t) const;

    std::vector<Particle> particles;
    float time = 0.0f;
    float emitDebt = 0.0f;  // fractional particles carried between steps
    std::size_t nextBurst = 0;  // first burst of the cycle not yet fired
    bool emitting = false;
    bool seeded = false;
    std::mt19937 rng;
};

}  // namespace sw
