// soundgen: writes one WAV clip per recipe (and one per creature sound the configuration
// names without a recipe) into the output folder.
//   soundgen --recipes FILE --out DIR [--names-from FILE]... [--stamp FILE]
#include <sndfile.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/soundgen/Recipe.h"
#include "tools/soundgen/Synth.h"

namespace {

// Reads the options, parses the recipe file, adds made-up recipes for names found in the
// configuration files, then renders each recipe and writes it as a 16-bit mono WAV. The set of
// known names links these steps: it starts with the names that have recipes, so only a name not
// met before gets a made-up one. main returns 2 for bad usage and 1 for an input it cannot read or
// parse, a refused name or a failed clip. The stamp text is gathered along the way and written
// last, so a run that stops early with an error leaves the stamp file untouched.
constexpr int kSampleRate = 22050;

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Sound names in configuration text: any `...Sound: "name"` field (creature attack,
// run-away and chase sounds). An empty name means "no sound".
std::set<std::string> SoundNamesIn(const std::string& text) {
    // Group 1 is the text between the quotes. The letters before Sound are optional, so both
    // AttackSound: "wolf" and Sound: "wolf" give wolf. Static, so the pattern is compiled once for
    // all the configuration files.
    static const std::regex field(R"re(\b[A-Za-z]*Sound\s*:\s*"([^"]*)")re");
    std::set<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), field), end; it != end; ++it)
        if (!(*it)[1].str().empty()) names.insert((*it)[1].str());
    return names;
}

// Names become file names: refuse anything that could leave the output folder.
bool IsSafeName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    // Dots and slashes are refused with the rest, so neither ".." nor "a/b" gets through. The cast
    // is needed because isalnum is undefined for negative char values.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

bool WriteWav(const std::filesystem::path& path, const std::vector<float>& samples) {
    // When writing, libsndfile takes the rate, channel count and format from this struct, so they
    // must be set before sf_open.
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        // There is no handle to ask after a failed open; with a null one, sf_strerror describes
        // that last failure.
        std::fprintf(stderr, "soundgen: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    auto written = sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    // The count is in single samples, which for one channel equals the length of the vector; a
    // short write counts as failure.
    return written == static_cast<sf_count_t>(samples.size());
}

// The tool itself; main() only turns what escapes it into a message.
int Run(int argc, char** argv) {
    std::string recipesPath, outDir, stampPath;
    std::vector<std::string> nameSources;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--recipes")
            recipesPath = argv[i + 1];
        else if (opt == "--out")
            outDir = argv[i + 1];
        else if (opt == "--names-from")
            nameSources.push_back(argv[i + 1]);
        else if (opt == "--stamp")
            stampPath = argv[i + 1];
        else {
            std::fprintf(stderr, "soundgen: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    if (recipesPath.empty() || outDir.empty()) {
        std::fprintf(stderr,
                     "usage: soundgen --recipes FILE --out DIR [--names-from FILE]... [--stamp FILE]\n");
        return 2;
    }
    auto text = ReadFile(recipesPath);
    if (!text) {
        std::fprintf(stderr, "soundgen: cannot read %s\n", recipesPath.c_str());
        return 1;
    }
    auto parsed = sw::soundgen::ParseRecipes(*text);
    if (!parsed.Error.empty()) {
        std::fprintf(stderr, "soundgen: %s: %s\n", recipesPath.c_str(), parsed.Error.c_str());
        return 1;
    }
    std::set<std::string> known;
    for (const auto& r : parsed.Recipes) known.insert(r.Name);
    for (const auto& source : nameSources) {
        auto config = ReadFile(source);
        if (!config) {
            std::fprintf(stderr, "soundgen: cannot read %s\n", source.c_str());
            return 1;
        }
        for (const auto& name : SoundNamesIn(*config))
            if (known.insert(name).second)
                parsed.Recipes.push_back(sw::soundgen::DefaultCreatureRecipe(name));
    }

    std::filesystem::create_directories(outDir);
    std::ostringstream stamp;
    for (const auto& recipe : parsed.Recipes) {
        if (!IsSafeName(recipe.Name)) {
            std::fprintf(stderr, "soundgen: refusing sound name '%s'\n", recipe.Name.c_str());
            return 1;
        }
        auto samples = sw::soundgen::Render(recipe, kSampleRate);
        if (!WriteWav(std::filesystem::path(outDir) / (recipe.Name + ".wav"), samples)) return 1;
        stamp << recipe.Name << ' ' << static_cast<double>(samples.size()) / kSampleRate << '\n';
    }
    if (!stampPath.empty()) {
        std::ofstream out(stampPath);
        out << stamp.str();
    }
    return 0;
}

}  // namespace

// Whatever escapes (a file that cannot be written, an input that does not parse) ends the tool,
// and the build step, with the reason and a failure status instead of an abort.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", "soundgen", error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unexpected error\n", "soundgen");
    }
    return 1;
}
