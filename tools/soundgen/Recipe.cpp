// Parsing of the recipe text and the fallback recipe for content-named sounds.
#include "tools/soundgen/Recipe.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <sstream>

namespace sw::soundgen {
namespace {

// Turns recipe text into a list of recipes, and makes up a recipe from a bare name. ParseRecipes
// splits each line into words and hands its key=value pairs to SetKey, which converts the value
// with ToWave or ToNumber before storing it in the layer; a bad value travels back up as text and
// stops the parse. Lines that share a name gather in one recipe. DefaultCreatureRecipe needs no
// text: it hashes the name and draws the layer values from that hash in a fixed order.
std::optional<double> ToNumber(const std::string& s) {
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use, so the end pointer has to be checked
    // as well: "12x" converts to 12 but is rejected for the x left over.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<EWave> ToWave(const std::string& s) {
    static const std::map<std::string, EWave> waves = {
        {"sine", EWave::Sine}, {"square", EWave::Square}, {"saw", EWave::Saw}, {"triangle", EWave::Triangle}};
    auto it = waves.find(s);
    if (it == waves.end()) return std::nullopt;
    return it->second;
}

// Sets one key of a layer; returns an error text or empty.
std::string SetKey(Layer& layer, const std::string& key, const std::string& value) {
    if (key == "wave") {
        auto w = ToWave(value);
        if (!w) return "unknown wave '" + value + "'";
        layer.Wave = *w;
        return {};
    }
    if (key == "notes") {
        // A second notes key replaces the earlier list instead of adding to it.
        layer.Notes.clear();
        std::stringstream ss(value);
        std::string item;
        while (std::getline(ss, item, ',')) {
            auto n = ToNumber(item);
            if (!n || *n < 0 || *n > 127) return "bad note '" + item + "'";
            // The cast drops a fraction, so 60.5 is stored as 60.
            layer.Notes.push_back(static_cast<int>(*n));
        }
        return {};
    }
    // The value is converted before the key is looked up, so an unknown key with a non-numeric
    // value is reported as a bad number.
    auto n = ToNumber(value);
    if (!n) return "bad number '" + value + "' for " + key;
    // Pointers to members let one lookup serve the plain double fields; a key added here also gets
    // the check against negative values below.
    static const std::map<std::string, double Layer::*> fields = {
        {"f0", &Layer::F0},   {"f1", &Layer::F1},     {"at", &Layer::At},    {"dur", &Layer::Dur},
        {"amp", &Layer::Amp}, {"atk", &Layer::Atk},   {"rel", &Layer::Rel},  {"decay", &Layer::Decay},
        {"lp", &Layer::Lp},   {"hp", &Layer::Hp},     {"vib", &Layer::Vib},  {"vibd", &Layer::VibDepth},
        {"gap", &Layer::Gap}, {"step", &Layer::Step}, {"gate", &Layer::Gate}};
    if (key == "rep") {
        if (*n < 1 || *n > 1000) return "rep out of range";
        layer.Rep = static_cast<int>(*n);
        return {};
    }
    auto it = fields.find(key);
    if (it == fields.end()) return "unknown key '" + key + "'";
    if (*n < 0) return key + " must not be negative";
    layer.*(it->second) = *n;
    return {};
}

}  // namespace

ParseResult ParseRecipes(const std::string& text) {
    ParseResult result;
    // Holds positions in result.Recipes, not pointers, because push_back may move the recipes.
    std::map<std::string, std::size_t> index;
    std::stringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::stringstream words(line);
        std::string name, kind;
        if (!(words >> name)) continue;
        // Returns a copy of result that still holds the recipes of earlier lines, so a caller must
        // test Error before using them.
        auto fail = [&](const std::string& why) {
            result.Error = "line " + std::to_string(lineNo) + ": " + why;
            return result;
        };
        if (!(words >> kind)) return fail("layer kind missing after '" + name + "'");
        Layer layer;
        if (kind == "tone")
            layer.Kind = ELayerKind::Tone;
        else if (kind == "noise")
            layer.Kind = ELayerKind::Noise;
        else if (kind == "seq")
            layer.Kind = ELayerKind::Seq;
        else
            return fail("unknown layer kind '" + kind + "'");
        std::string pair;
        while (words >> pair) {
            auto eq = pair.find('=');
            if (eq == std::string::npos) return fail("expected key=value, got '" + pair + "'");
            if (auto err = SetKey(layer, pair.substr(0, eq), pair.substr(eq + 1)); !err.empty())
                return fail(err);
        }
        // Has to wait until the whole line is read, since notes may stand anywhere among the
        // pairs.
        if (layer.Kind == ELayerKind::Seq && layer.Notes.empty()) return fail("seq without notes");
        // emplace leaves an existing entry alone, so a repeated name yields its old position; a
        // new name gets the position that push_back fills next.
        auto [it, added] = index.emplace(name, result.Recipes.size());
        if (added) result.Recipes.push_back(Recipe{name, {}});
        result.Recipes[it->second].Layers.push_back(layer);
    }
    return result;
}

Recipe DefaultCreatureRecipe(const std::string& name) {
    // FNV-1a of the name picks pitch, glide and length, so each creature sound is its own.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    // Each call moves h on by one step and maps 16 of its bits onto lo..hi: 0 gives lo, 65535
    // gives hi. The order of the calls below is therefore part of the result, and inserting one
    // changes the values picked after it.
    auto pick = [&h](double lo, double hi) {
        h = h * 1103515245u + 12345u;
        return lo + (hi - lo) * static_cast<double>((h >> 8) & 0xFFFF) / 65535.0;
    };
    Layer voice;
    voice.Wave = (h & 1) ? EWave::Saw : EWave::Square;
    voice.F0 = pick(90, 420);
    voice.F1 = voice.F0 * pick(0.45, 1.6);
    voice.Dur = pick(0.25, 0.6);
    voice.Amp = 0.35;
    voice.Atk = 0.01;
    voice.Rel = 0.08;
    voice.Lp = pick(900, 2500);
    voice.Vib = pick(6, 18);
    voice.VibDepth = pick(0.3, 1.5);
    Layer breath;
    breath.Kind = ELayerKind::Noise;
    breath.Dur = voice.Dur;
    breath.Amp = 0.15;
    breath.Lp = pick(600, 1800);
    breath.Rel = 0.08;
    return Recipe{name, {voice, breath}};
}

}  // namespace sw::soundgen
