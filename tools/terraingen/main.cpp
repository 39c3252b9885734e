// terraingen: writes the island's heightmap from its recipe and the server's map set-up (the
// resource points, the players' start area and the creature spawn points are level ground).
//   terraingen --recipe FILE --map FILE.txtpb --out FILE.height
#include <google/protobuf/text_format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "PbCfg.pb.h"
#include "tools/terraingen/TerrainGenerator.h"
#include "tools/terraingen/TerrainRecipe.h"

namespace {

// Reads the recipe and the map set-up, collects the places that must be level, generates the
// heights and writes their serialised bytes to the output file. The recipe is needed before the
// places can be collected, since it supplies the resource margin and the spawn radius. main
// returns 2 for bad usage and 1 for an input it cannot read or parse or an output it cannot write.
std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Returns the exit code so that callers can write return Usage(); the help options ignore it and
// exit with 0.
int Usage() {
    std::fprintf(stderr, "usage: terraingen --recipe FILE --map FILE.txtpb --out FILE.height\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string recipePath, mapPath, outPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
        // Help stands alone and is handled above; every other option needs a value, and this check
        // lets the lines below step to it with ++i.
        if (i + 1 >= argc) return Usage();
        if (arg == "--recipe") recipePath = argv[++i];
        else if (arg == "--map") mapPath = argv[++i];
        else if (arg == "--out") outPath = argv[++i];
        else return Usage();
    }
    if (recipePath.empty() || mapPath.empty() || outPath.empty()) return Usage();

    auto recipeText = ReadFile(recipePath);
    if (!recipeText) {
        std::fprintf(stderr, "terraingen: cannot read %s\n", recipePath.c_str());
        return 1;
    }
    std::string error;
    auto recipe = sw::terraingen::TerrainRecipe::Parse(*recipeText, &error);
    if (!recipe) {
        std::fprintf(stderr, "terraingen: %s: %s\n", recipePath.c_str(), error.c_str());
        return 1;
    }
    auto mapText = ReadFile(mapPath);
    pbcfg::MapInitData map;
    // The order of the two tests matters, as mapText may be dereferenced only once it is known to
    // hold text.
    if (!mapText || !google::protobuf::TextFormat::ParseFromString(*mapText, &map)) {
        std::fprintf(stderr, "terraingen: %s does not read as the map set-up\n", mapPath.c_str());
        return 1;
    }

    // The map's y becomes Z here, because the generator lays its ground out in X and Z.
    std::vector<sw::terraingen::FlatPlace> flats;
    for (const auto& res : map.resources())
        flats.push_back({res.x(), res.y(), res.radius() + recipe->ResourceMargin});
    // Reading an absent message gives default values, which would add a flat place nobody asked
    // for.
    if (map.has_playerinitpos())
        flats.push_back({map.playerinitpos().x(), map.playerinitpos().y(), map.playerinitpos().range()});
    for (const auto& point : map.aipointlist()) flats.push_back({point.initx(), point.inity(), recipe->SpawnRadius});

    const sw::Heightmap heights = sw::terraingen::Generate(*recipe, flats);
    const std::vector<std::uint8_t> bytes = heights.Serialize();
    std::error_code ec;
    // Errors go to ec instead of being thrown, and ec is not looked at: a bare file name has an
    // empty parent path, and a folder that could not be made shows up as a failed stream below.
    std::filesystem::create_directories(std::filesystem::path(outPath).parent_path(), ec);
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "terraingen: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
