// layoutgen: writes the island's layout of placed nature resources, a template whose children
// are the resources of the map table, each named ResName-ID at its point, built from the
// resource's own template under NatureRes/ with the table's type, count and trigger radius.
// Client and server read the same table, so their resource ids and places cannot disagree.
//   layoutgen --map map_init_cfg.txtpb --templates assets/NatureRes --out Island/NatureResRoot.json
//             [--heightmap Terrain/island.height]
// With a heightmap each resource stands on the ground; without one at height 0.
#include "PbCfg.pb.h"
#include "pbcomm.pb.h"
#include "platform/terrain/Heightmap.h"

#include <google/protobuf/text_format.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace {

using Json = nlohmann::json;

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A ResName becomes a file name: nothing that could leave the template folder.
bool IsSafeName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Sets `key` of the first component of `type` in a template node, adding the component when absent.
void SetSetting(Json& node, const std::string& type, const std::string& key, Json value) {
    Json& components = node["components"];
    if (!components.is_array()) components = Json::array();
    for (Json& c : components)
        if (c.is_object() && c.value("type", std::string()) == type) {
            c[key] = std::move(value);
            return;
        }
    components.push_back({{"type", type}, {key, std::move(value)}});
}

// The tool itself; main() only turns what escapes it into a message.
int Run(int argc, char** argv) {
    std::filesystem::path map, templates, out, heightmapFile;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help") {
            std::printf("%s", "usage: layoutgen --map FILE --templates DIR --out FILE [--heightmap FILE]\n");
            return 0;
        }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--map") map = argv[i + 1];
        else if (flag == "--templates") templates = argv[i + 1];
        else if (flag == "--out") out = argv[i + 1];
        else if (flag == "--heightmap") heightmapFile = argv[i + 1];
        else {
            std::fprintf(stderr, "layoutgen: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    if (map.empty() || templates.empty() || out.empty()) {
        std::fprintf(stderr, "usage: layoutgen --map FILE --templates DIR --out FILE [--heightmap FILE]\n");
        return 2;
    }
    const auto text = ReadFile(map);
    pbcfg::MapInitData data;
    if (!text || !google::protobuf::TextFormat::ParseFromString(*text, &data)) {
        std::fprintf(stderr, "layoutgen: %s does not parse as MapInitData\n", map.c_str());
        return 1;
    }
    std::optional<sw::Heightmap> ground;
    if (!heightmapFile.empty()) {
        std::string why;
        ground = sw::Heightmap::Load(heightmapFile, &why);
        if (!ground) {
            std::fprintf(stderr, "layoutgen: heightmap %s: %s\n", heightmapFile.c_str(), why.c_str());
            return 1;
        }
    }

    std::map<std::string, Json> looks;
    std::set<int> ids;
    Json children = Json::array();
    for (const auto& res : data.resources()) {
        const std::string& name = res.resname();
        if (!IsSafeName(name)) {
            std::fprintf(stderr, "layoutgen: resource %d has an unusable ResName '%s'\n", res.id(), name.c_str());
            return 1;
        }
        if (res.id() <= 0 || !ids.insert(res.id()).second) {
            std::fprintf(stderr, "layoutgen: resource id %d is not a fresh positive id\n", res.id());
            return 1;
        }
        auto look = looks.find(name);
        if (look == looks.end()) {
            const auto source = ReadFile(templates / (name + ".json"));
            Json parsed = source ? Json::parse(*source, nullptr, false) : Json();
            if (!parsed.is_object()) {
                std::fprintf(stderr, "layoutgen: no usable template NatureRes/%s for resource %d\n", name.c_str(), res.id());
                return 1;
            }
            look = looks.emplace(name, std::move(parsed)).first;
        }
        Json node = look->second;
        node["name"] = name + "-" + std::to_string(res.id());
        const float height = ground ? ground->Height(res.x(), res.y()) : 0.0f;
        node["position"] = {res.x(), height, res.y()};
        SetSetting(node, "BaseRes", "ResType", pbcomm::EResType_Name(res.res()));
        SetSetting(node, "BaseRes", "MaxCount", res.maxcount());
        SetSetting(node, "SphereTrigger", "radius", res.radius());
        children.push_back(std::move(node));
    }
    Json root{{"name", "NatureResRoot"}, {"components", Json::array()}, {"children", std::move(children)}};

    std::error_code ec;
    std::filesystem::create_directories(out.parent_path(), ec);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << root.dump(1, ' ', false) << '\n';
    if (!file) {
        std::fprintf(stderr, "layoutgen: cannot write %s\n", out.c_str());
        return 1;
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
        std::fprintf(stderr, "%s: %s\n", "layoutgen", error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unexpected error\n", "layoutgen");
    }
    return 1;
}
