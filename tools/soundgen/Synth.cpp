// Additive synthesis of recipe layers: oscillators with glides and vibrato, filtered noise,
// note sequences, each under an attack/decay/release envelope.
#include "tools/soundgen/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace sw::soundgen {
namespace {

// Mixes the layers of a recipe into one buffer of mono float samples. Render sizes the buffer from
// the latest LayerEnd, then calls RenderSounding for each repetition of a layer, or for each note
// of a sequence that is not a rest. RenderSounding takes an oscillator or noise value, passes it
// through a Filter and the Envelope, and adds it to the buffer. One Noise generator runs on
// through the whole clip, so the order of the layers affects the noise they get.
constexpr double kTail = 0.02;  // silence after the last layer, so no clip ends mid-wave

double Oscillator(EWave wave, double phase) {  // phase in cycles
    double p = phase - std::floor(phase);
    switch (wave) {
        case EWave::Sine:
            return std::sin(2 * std::numbers::pi * p);
        case EWave::Square:
            return p < 0.5 ? 1.0 : -1.0;
        case EWave::Saw:
            return 2 * p - 1;
        case EWave::Triangle:
            return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    }
    return 0;
}

double Envelope(const Layer& l, double t) {  // t within one sounding of length l.Dur
    double e = 1.0;
    if (l.Atk > 0 && t < l.Atk) e *= t / l.Atk;
    if (l.Rel > 0 && t > l.Dur - l.Rel) e *= std::max(0.0, (l.Dur - t) / l.Rel);
    if (l.Decay > 0) e *= std::exp(-t / l.Decay);
    return e;
}

struct Noise {
    // Must not start at zero, because the shifts and xors would then yield zero for good; Render
    // sets the lowest bit of the seed for this reason.
    std::uint32_t state;
    double Next() {  // xorshift32 in [-1, 1]
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// One-pole low-pass and high-pass filters, applied per layer.
struct Filter {
    // With lpA at 1 the low-pass output equals its input, so a layer without Lp passes unchanged.
    double lpA = 1, hpA = 0, lpY = 0, hpY = 0, hpX = 0;
    Filter(const Layer& l, int rate) {
        if (l.Lp > 0) lpA = 1 - std::exp(-2 * std::numbers::pi * l.Lp / rate);
        if (l.Hp > 0) hpA = std::exp(-2 * std::numbers::pi * l.Hp / rate);
    }
    // The low-pass feeds the high-pass. The second stage has to be skipped when there is no
    // cut-off, because hpA is then 0 and the output would be silence.
    double Run(double x, bool hp) {
        lpY += lpA * (x - lpY);
        if (!hp) return lpY;
        hpY = hpA * (hpY + lpY - hpX);
        hpX = lpY;
        return hpY;
    }
};

// Gap counts from one start to the next: Dur 0.1, Rep 3 and Gap 0.25 end 0.6 s after At. A
// sequence counts its rests too.
double LayerEnd(const Layer& l) {
    double one = l.Kind == ELayerKind::Seq ? l.Step * static_cast<double>(l.Notes.size()) : l.Dur;
    return l.At + one + (l.Rep - 1) * l.Gap;
}

void RenderSounding(const Layer& l, double start, int rate, Noise& noise, std::vector<float>& out) {
    // Filter state and phase start afresh here, so one sounding does not colour the next.
    Filter filter(l, rate);
    auto first = static_cast<std::size_t>(start * rate);
    auto count = static_cast<std::size_t>(l.Dur * rate);
    double phase = 0;
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double v;
        if (l.Kind == ELayerKind::Noise) {
            v = noise.Next();
        } else {
            double f = l.F0;
            // The glide moves by equal ratios in equal times: from 400 to 100 Hz it passes 200 Hz
            // halfway.
            if (l.F1 > 0 && l.Dur > 0) f = l.F0 * std::pow(l.F1 / l.F0, t / l.Dur);
            if (l.Vib > 0) f *= std::pow(2.0, l.VibDepth / 12 * std::sin(2 * std::numbers::pi * l.Vib * t));
            // Adding up small steps keeps the wave continuous while f changes; f * t would make
            // the phase jump.
            phase += f / rate;
            v = Oscillator(l.Wave, phase);
        }
        v = filter.Run(v, l.Hp > 0);
        out[first + i] += static_cast<float>(v * l.Amp * Envelope(l, t));
    }
}

}  // namespace

std::vector<float> Render(const Recipe& recipe, int sampleRate) {
    double length = 0;
    for (const auto& l : recipe.Layers) length = std::max(length, LayerEnd(l));
    std::vector<float> out(static_cast<std::size_t>((length + kTail) * sampleRate) + 1, 0.0f);

    std::uint32_t seed = 2166136261u;
    for (unsigned char c : recipe.Name) seed = (seed ^ c) * 16777619u;
    Noise noise{seed | 1u};

    for (const auto& l : recipe.Layers) {
        for (int r = 0; r < l.Rep; ++r) {
            double start = l.At + r * l.Gap;
            if (l.Kind != ELayerKind::Seq) {
                RenderSounding(l, start, sampleRate, noise, out);
                continue;
            }
            for (std::size_t n = 0; n < l.Notes.size(); ++n) {
                if (l.Notes[n] == 0) continue;
                // The copy keeps the layer's wave, envelope and filters and replaces pitch and
                // length. Note 57 gives 440 * 2^(-12/12) = 220 Hz, and Step 0.25 with Gate 0.8
                // sounds for 0.2 s.
                Layer note = l;
                note.Kind = ELayerKind::Tone;
                note.F0 = 440.0 * std::pow(2.0, (l.Notes[n] - 69) / 12.0);
                note.F1 = 0;
                note.Dur = l.Step * l.Gate;
                RenderSounding(note, start + static_cast<double>(n) * l.Step, sampleRate, noise, out);
            }
        }
    }
    float peak = 0;
    for (float s : out) peak = std::max(peak, std::abs(s));
    // Scales down only, so a quiet clip keeps its level; a peak of 1.8 halves every sample.
    if (peak > 0.9f)
        for (float& s : out) s *= 0.9f / peak;
    return out;
}

}  // namespace sw::soundgen
