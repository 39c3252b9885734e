// Sound recipes: the text form of a synthesised clip. One layer per line,
//   name kind key=value ...
// where kind is `tone`, `noise` or `seq`; lines with the same name add layers to one clip.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sw::soundgen {

enum class EWave { Sine, Square, Saw, Triangle };
enum class ELayerKind { Tone, Noise, Seq };

struct Layer {
    ELayerKind Kind = ELayerKind::Tone;
    EWave Wave = EWave::Sine;
    double F0 = 440.0;       // start frequency (Hz)
    double F1 = 0.0;         // end frequency of an exponential glide; 0 keeps F0
    double At = 0.0;         // start time (s)
    double Dur = 0.1;        // length of one sounding (s)
    double Amp = 0.5;        // peak amplitude, 0..1
    double Atk = 0.005;      // linear attack (s)
    double Rel = 0.02;       // linear release at the end (s)
    double Decay = 0.0;      // exponential decay time constant (s); 0 = none
    double Lp = 0.0;         // one-pole low-pass cut-off (Hz); 0 = off
    double Hp = 0.0;         // one-pole high-pass cut-off (Hz); 0 = off
    double Vib = 0.0;        // vibrato rate (Hz)
    double VibDepth = 0.0;   // vibrato depth (semitones)
    int Rep = 1;             // how many times the layer sounds
    double Gap = 0.0;        // seconds between repetitions
    std::vector<int> Notes;  // seq: MIDI note numbers, 0 = rest
    double Step = 0.25;      // seq: seconds per note
    double Gate = 0.8;       // seq: sounding fraction of a step
};

struct Recipe {
    std::string Name;
    std::vector<Layer> Layers;
};

struct ParseResult {
    std::vector<Recipe> Recipes;  // in order of first appearance
    std::string Error;            // empty on success; "line N: ..." otherwise
};

ParseResult ParseRecipes(const std::string& text);

// A recipe for a sound named by content that has no recipe of its own (creature sounds):
// a growl or chirp whose character is derived from the name, so different names differ.
Recipe DefaultCreatureRecipe(const std::string& name);

}  // namespace sw::soundgen
