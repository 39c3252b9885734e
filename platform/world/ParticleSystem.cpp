// Particle emission and simulation on the frame clock.
#include "platform/world/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace sw {

namespace {

constexpr float StandardGravity = 9.81f;
constexpr int ParticleCap = 100000;  // a hostile "maxParticles" cannot exhaust memory

bool Finite(float v) {
    return std::isfinite(v);
}

// A number or a [min, max] pair.
void Range(const nlohmann::json& s, const char* key, glm::vec2& out) {
    auto it = s.find(key);
    if (it == s.end()) return;
    if (it->is_number()) {
        const float v = it->get<float>();
        // A single number fills both ends, so drawing between them later gives that same value.
        if (Finite(v)) out = {v, v};
    } else if (it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number()) {
        const float a = (*it)[0].get<float>(), b = (*it)[1].get<float>();
        // The ends are put in order, so [3, 1] is stored as (1, 3).
        if (Finite(a) && Finite(b)) out = {std::min(a, b), std::max(a, b)};
    }
}

void Number(const nlohmann::json& s, const char* key, float& out) {
    if (auto it = s.find(key); it != s.end() && it->is_number() && Finite(it->get<float>())) out = it->get<float>();
}

// A false result can leave the first elements of out already written, so callers read the array
// only after true.
bool Vec(const nlohmann::json& v, std::size_t n, float* out) {
    if (!v.is_array() || v.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!v[i].is_number() || !Finite(v[i].get<float>())) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}

}  // namespace

// Numeric settings that are missing or of the wrong type keep their current value, while a valid
// list replaces the old one whole. The limits are applied after reading, so they also correct
// values set on the fields beforehand.
void ParticleSystem::Configure(const nlohmann::json& s) {
    Number(s, "duration", Duration);
    // A positive cycle length keeps the loop in Simulate advancing; with a length of zero, a
    // looping system would never use up its time step.
    Duration = std::max(Duration, 0.01f);
    if (auto it = s.find("loop"); it != s.end() && it->is_boolean()) Loop = it->get<bool>();
    if (auto it = s.find("playOnAwake"); it != s.end() && it->is_boolean()) PlayOnAwake = it->get<bool>();
    if (auto it = s.find("maxParticles"); it != s.end() && it->is_number_integer())
        MaxParticles = std::clamp(it->get<int>(), 0, ParticleCap);
    Number(s, "rate", Rate);
    Rate = std::max(Rate, 0.0f);
    if (auto it = s.find("bursts"); it != s.end() && it->is_array()) {
        Bursts.clear();
        for (const auto& b : *it) {
            if (!b.is_object()) continue;
            Burst burst;
            Number(b, "time", burst.Time);
            if (auto c = b.find("count"); c != b.end() && c->is_number_integer())
                burst.Count = std::clamp(c->get<int>(), 0, ParticleCap);
            Bursts.push_back(burst);
        }
        // EmitBursts stops at the first burst that is not yet due, so the list must be in
        // ascending time.
        std::sort(Bursts.begin(), Bursts.end(), [](const Burst& a, const Burst& b) { return a.Time < b.Time; });
    }
    Range(s, "lifetime", Lifetime);
    // The floor keeps the division of age by lifetime in Simulate defined.
    Lifetime = glm::max(Lifetime, glm::vec2(0.001f));
    Range(s, "speed", StartSpeed);
    Range(s, "size", StartSize);
    StartSize = glm::max(StartSize, glm::vec2(0.0f));
    if (auto it = s.find("sizeOverLife"); it != s.end() && it->is_array()) {
        SizeOverLife.clear();
        for (const auto& key : *it)
            if (float v[2]; Vec(key, 2, v)) SizeOverLife.emplace_back(std::clamp(v[0], 0.0f, 1.0f), v[1]);
        // SizeFactor takes the first key at or after t, which is the right one only in ascending
        // order.
        std::sort(SizeOverLife.begin(), SizeOverLife.end(), [](auto a, auto b) { return a.x < b.x; });
    }
    if (auto it = s.find("color"); it != s.end())
        if (float v[4]; Vec(*it, 4, v)) {
            // One key at time 0 makes ColorAt return this colour for the whole life.
            ColorKeys = {glm::vec4(v[0], v[1], v[2], v[3])};
            ColorTimes = {0.0f};
        }
    if (auto it = s.find("colorOverLife"); it != s.end() && it->is_array()) {
        std::vector<std::pair<float, glm::vec4>> keys;
        for (const auto& key : *it)
            if (float v[5]; Vec(key, 5, v)) keys.emplace_back(std::clamp(v[0], 0.0f, 1.0f), glm::vec4(v[1], v[2], v[3], v[4]));
        // Keys with equal t keep their given order, which allows a hard switch: with red and then
        // blue both at 0.5, the colour runs up to red and continues from blue.
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // A list without one valid key leaves the present colours, including one just read from
        // "color".
        if (!keys.empty()) {
            ColorKeys.clear();
            ColorTimes.clear();
            for (const auto& [t, c] : keys) {
                // Times and colours are parallel arrays and must stay the same length, since
                // ColorAt uses one index for both.
                ColorTimes.push_back(t);
                ColorKeys.push_back(c);
            }
        }
    }
    Number(s, "gravity", Gravity);
    if (auto it = s.find("shape"); it != s.end() && it->is_object()) {
        // A shape object without a "type" selects the point shape, even if another was set before.
        const std::string type = it->value("type", std::string("point"));
        if (type == "sphere") Shape = EShape::Sphere;
        else if (type == "hemisphere") Shape = EShape::Hemisphere;
        else if (type == "cone") Shape = EShape::Cone;
        else if (type == "box") Shape = EShape::Box;
        else Shape = EShape::Point;
        Number(*it, "radius", ShapeRadius);
        ShapeRadius = std::max(ShapeRadius, 0.0f);
        Number(*it, "angle", ShapeAngle);
        ShapeAngle = std::clamp(ShapeAngle, 0.0f, 90.0f);
        if (auto size = it->find("size"); size != it->end())
            if (float v[3]; Vec(*size, 3, v)) ShapeSize = glm::abs(glm::vec3(v[0], v[1], v[2]));
    }
    if (auto it = s.find("seed"); it != s.end() && it->is_number_unsigned()) {
        rng.seed(it->get<std::uint32_t>());
        // Marks the generator as set, so that Start and Play do not replace the given seed with a
        // random one.
        seeded = true;
    }
}

void ParticleSystem::Start() {
    if (!seeded) {
        rng.seed(static_cast<std::uint32_t>(Random::Range(0, 0x7fffffff)));
        seeded = true;
    }
    // If Play was called before Start, its cycle goes on; a second Play here would fire the bursts
    // at time 0 again.
    if (PlayOnAwake && !emitting) Play();
}

void ParticleSystem::Play() {
    // Play may come before Start, so it seeds the generator itself before the first burst draws
    // from it.
    if (!seeded) {
        rng.seed(static_cast<std::uint32_t>(Random::Range(0, 0x7fffffff)));
        seeded = true;
    }
    time = 0.0f;
    emitDebt = 0.0f;
    nextBurst = 0;
    emitting = true;
    // Bursts at time 0 come out at once, so a one-shot effect shows in the frame it plays.
    EmitBursts(0.0f, true);
}

void ParticleSystem::Stop(bool clear) {
    emitting = false;
    if (clear) particles.clear();
}

bool ParticleSystem::IsPlaying() const {
    return emitting || !particles.empty();
}

void ParticleSystem::Update() {
    Simulate(static_cast<float>(GetTime().DeltaTime()));
}

// Fires the bursts that are due and moves nextBurst past them, so each goes off once per cycle
// even when one step covers several. A burst cut short by the particle limit still counts as
// fired.
void ParticleSystem::EmitBursts(float until, bool inclusive) {
    while (nextBurst < Bursts.size() &&
           (Bursts[nextBurst].Time < until || (inclusive && Bursts[nextBurst].Time <= until))) {
        Emit(Bursts[nextBurst].Count);
        ++nextBurst;
    }
}

void ParticleSystem::Simulate(float dt) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative steps.
    if (!(dt > 0.0f) || !Finite(dt)) return;

    // Age and move the live particles first, so new ones start at age 0 this step.
    const glm::vec3 accel{0.0f, -StandardGravity * Gravity, 0.0f};
    for (Particle& p : particles) {
        p.Age += dt;
        // Velocity changes before position, so the new velocity already moves the particle: from
        // rest with Gravity 1 and dt 0.1, it reaches -0.981 and falls 0.0981 in this step.
        p.Velocity += accel * dt;
        p.Position += p.Velocity * dt;
    }
    // The dead go before emission, which frees their room under MaxParticles for this step's new
    // particles.
    std::erase_if(particles, [](const Particle& p) { return p.Age >= p.Lifetime; });

    // Emission over [time, time + dt), wrapping through the cycles of a looping system.
    float left = dt;
    // Each pass covers the time up to the end of the cycle or of the step. With Duration 1, time
    // 0.9 and dt 0.3, a looping system takes 0.1, wraps, then takes 0.2 and ends at time 0.2.
    while (emitting && left > 0.0f) {
        const float span = std::min(left, Duration - time);
        emitDebt += Rate * span;
        const int whole = static_cast<int>(emitDebt);
        // The fraction is kept so that low rates still emit: at rate 10 and dt 0.016 each step
        // adds 0.16, the seventh reaches 1.12, one particle comes out and 0.12 remains.
        emitDebt -= static_cast<float>(whole);
        Emit(whole);
        time += span;
        left -= span;
        EmitBursts(time, true);
        // Rounding in the sum can leave time just short of Duration, so a small tolerance ends the
        // cycle, and the next call fires bursts that lie in that gap.
        if (time >= Duration - 1e-6f) {
            EmitBursts(Duration, true);
            if (!Loop) {
                emitting = false;
                time = Duration;
                break;
            }
            time = 0.0f;
            // Rewinding the cursor lets the bursts fire again in the new cycle. emitDebt is kept,
            // so the steady rate runs on across the wrap.
            nextBurst = 0;
            EmitBursts(0.0f, true);
        }
    }

    // Size and colour are worked out afresh from age, for old and new particles alike, so no error
    // builds up over the steps.
    for (Particle& p : particles) {
        const float t = std::clamp(p.Age / p.Lifetime, 0.0f, 1.0f);
        p.Size = p.StartSize * SizeFactor(t);
        p.Color = ColorAt(t);
    }
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    const int room = MaxParticles - static_cast<int>(particles.size());
    // Particles beyond the free room are dropped, not postponed. Room is negative if MaxParticles
    // was lowered below the live count, which the next check catches.
    count = std::min(count, room);
    if (count <= 0) return;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto between = [&](glm::vec2 r) { return r.x + (r.y - r.x) * unit(rng); };
    auto onSphere = [&] {
        // A uniform height together with a uniform angle spreads points evenly over the sphere's
        // surface. The height is used as y below.
        const float z = 2.0f * unit(rng) - 1.0f;
        const float a = glm::two_pi<float>() * unit(rng);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        return glm::vec3(r * std::cos(a), z, r * std::sin(a));
    };
    const Transform& t = GetTransform();
    for (int i = 0; i < count; ++i) {
        glm::vec3 offset{0.0f};
        glm::vec3 direction{0.0f, 1.0f, 0.0f};
        switch (Shape) {
            case EShape::Point: direction = onSphere(); break;
            case EShape::Sphere:
                direction = onSphere();
                // Volume grows with the cube of the radius, so the cube root fills the ball
                // evenly: a draw of 0.125 gives half the radius, and the inner half holds an
                // eighth of the volume.
                offset = direction * ShapeRadius * std::cbrt(unit(rng));
                break;
            case EShape::Hemisphere:
                direction = onSphere();
                // Folds the lower half of the sphere onto the upper one, which keeps the spread
                // even.
                direction.y = std::abs(direction.y);
                offset = direction * ShapeRadius * std::cbrt(unit(rng));
                break;
            case EShape::Cone: {
                const float a = glm::two_pi<float>() * unit(rng);
                // The square root spreads the starting points evenly over the disc: a draw of 0.25
                // lands at half the radius.
                const float r = ShapeRadius * std::sqrt(unit(rng));
                offset = {r * std::cos(a), 0.0f, r * std::sin(a)};
                const float spread = glm::radians(ShapeAngle) * std::sqrt(unit(rng));
                // Reusing the angle a tilts each particle outward on the side of the disc where it
                // starts. With ShapeAngle 0 it goes straight up.
                direction = {std::sin(spread) * std::cos(a), std::cos(spread), std::sin(spread) * std::sin(a)};
                break;
            }
            case EShape::Box:
                // Subtracting 0.5 centres the box on the object: a size of 4 gives offsets from -2
                // to 2.
                offset = (glm::vec3(unit(rng), unit(rng), unit(rng)) - 0.5f) * ShapeSize;
                direction = {0.0f, 1.0f, 0.0f};
                break;
        }
        Particle p;
        p.Position = t.TransformPoint(offset);
        p.Velocity = t.TransformDirection(direction) * between(StartSpeed);
        p.Lifetime = between(Lifetime);
        p.StartSize = between(StartSize);
        // Set here as well as in Simulate, because a burst fired by Play can be read before the
        // next step.
        p.Size = p.StartSize * SizeFactor(0.0f);
        p.Color = ColorAt(0.0f);
        particles.push_back(p);
    }
}

float ParticleSystem::SizeFactor(float t) const {
    if (SizeOverLife.empty()) return 1.0f;
    // Before the first key and after the last one the factor holds the end value.
    if (t <= SizeOverLife.front().x) return SizeOverLife.front().y;
    for (std::size_t i = 1; i < SizeOverLife.size(); ++i)
        if (t <= SizeOverLife[i].x) {
            const glm::vec2 a = SizeOverLife[i - 1], b = SizeOverLife[i];
            const float f = b.x > a.x ? (t - a.x) / (b.x - a.x) : 1.0f;
            // Linear between neighbouring keys: with (0, 1) and (1, 0), t = 0.25 gives 0.75.
            return a.y + (b.y - a.y) * f;
        }
    return SizeOverLife.back().y;
}

glm::vec4 ParticleSystem::ColorAt(float t) const {
    // Without keys, particles are opaque white.
    if (ColorKeys.empty()) return glm::vec4(1.0f);
    if (t <= ColorTimes.front()) return ColorKeys.front();
    for (std::size_t i = 1; i < ColorKeys.size(); ++i)
        if (t <= ColorTimes[i]) {
            const float span = ColorTimes[i] - ColorTimes[i - 1];
            // With keys at 0.2 and 0.6, t = 0.3 gives f = 0.25, a quarter of the way to the later
            // colour.
            const float f = span > 0.0f ? (t - ColorTimes[i - 1]) / span : 1.0f;
            return glm::mix(ColorKeys[i - 1], ColorKeys[i], f);
        }
    return ColorKeys.back();
}

}  // namespace sw
