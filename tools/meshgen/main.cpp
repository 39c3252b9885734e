// meshgen: writes every model of the game as a glTF binary into the output folder, and each
// prop's bag icon drawn from its model; and the program's desktop icon at the sizes desktops ask for.
//   meshgen --out DIR --props-from prop_cfg.txtpb [--stamp FILE] [--preview DIR] [--app-icon DIR]
// Each prop ResName of the prop table gets "Models/Props/<ResName>.glb"; a prop without a model
// fails the build, so a new prop cannot ship without one. Output is deterministic.
#include "tools/meshgen/Icon.h"
#include "tools/meshgen/Models.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using meshgen::MeshBuilder;

// One file to write. Build is run in main's loop, so one model at a time is held in memory;
// Character turns on the budget check.
struct Entry {
    std::string Path;  // under the output folder, without ".glb"
    std::function<MeshBuilder()> Build;
    bool Character = false;
};

// Budgets that keep characters cheap to skin on the CPU and legible from the camera's height.
constexpr std::size_t MaxCharacterTriangles = 800;
// Both limits are inclusive: 32 joints pass and 33 fail.
constexpr std::size_t MaxJoints = 32;

// Searches the table as plain text instead of parsing it. The set drops repeated names and sorts
// them, so the order of the output doesn't depend on the order of the table. A file that can't be
// read gives an empty set, which main reports.
std::set<std::string> PropNames(const std::filesystem::path& table) {
    std::ifstream in(table);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    // The word boundary keeps longer field names that end in ResName from matching. A value counts
    // if it consists of letters, digits and underscores alone, so a name never brings a path
    // separator into the file names built from it.
    static const std::regex field(R"re(\bResName\s*:\s*"([A-Za-z0-9_]+)")re");
    std::set<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), field), end; it != end; ++it) names.insert((*it)[1].str());
    return names;
}

// The tool itself; main() only turns what escapes it into a message.
int Run(int argc, char** argv) {
    std::filesystem::path out, propsFrom, stamp, preview, appIcon;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help") {
            std::printf("%s", "usage: meshgen --out DIR --props-from prop_cfg.txtpb [--stamp FILE] [--preview DIR] [--app-icon DIR]\n"
                        "  --preview DIR  also draws every model (rest pose) as an icon there, for review\n"
                        "  --app-icon DIR  writes the program's icon there as shorewild-N.png (N: 48, 128, 256)\n");
            return 0;
        }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--out") out = argv[i + 1];
        else if (flag == "--props-from") propsFrom = argv[i + 1];
        else if (flag == "--stamp") stamp = argv[i + 1];
        else if (flag == "--preview") preview = argv[i + 1];
        else if (flag == "--app-icon") appIcon = argv[i + 1];
        else {
            std::fprintf(stderr, "meshgen: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    if (out.empty() || propsFrom.empty()) {
        std::fprintf(stderr, "usage: meshgen --out DIR --props-from prop_cfg.txtpb [--stamp FILE] [--preview DIR] [--app-icon DIR]\n"
                        "  --preview DIR  also draws every model (rest pose) as an icon there, for review\n"
                        "  --app-icon DIR  writes the program's icon there as shorewild-N.png (N: 48, 128, 256)\n");
        return 2;
    }

    using namespace meshgen;
    std::vector<Entry> entries = {
        {"Models/human", [] { return Humanoid(false); }, true},
        {"Models/zombie", [] { return Humanoid(true); }, true},
        {"Models/rabbit", [] { return Creature(ECreature::Rabbit); }, true},
        {"Models/wolf", [] { return Creature(ECreature::Wolf); }, true},
        {"Models/boar", [] { return Creature(ECreature::Boar); }, true},
        {"Models/deer", [] { return Creature(ECreature::Deer); }, true},
        {"Models/tree", Tree},
        {"Models/rock", Rock},
        {"Models/insect_nest", InsectNest},
        {"Models/pond", Pond},
        {"Models/fruit_bush", FruitBush},
        {"Models/loess_pit", LoessPit},
        {"Models/rabbit_meat", [] { return Meat(0.6f, Rgb(0xd0707a)); }},
        {"Models/wolf_meat", [] { return Meat(0.8f, Rgb(0xb5505a)); }},
        {"Models/boar_meat", [] { return Meat(1.0f, Rgb(0xc0485a)); }},
        {"Models/deer_meat", [] { return Meat(0.9f, Rgb(0xa84650)); }},
        {"Models/Effect/tree_stump", TreeStump},
        {"Models/Effect/spear_break", SpearBreak},
    };
    const std::set<std::string> props = PropNames(propsFrom);
    if (props.empty()) {
        std::fprintf(stderr, "meshgen: no prop names in %s\n", propsFrom.c_str());
        return 1;
    }
    for (const std::string& name : props) entries.push_back({"Models/Props/" + name, [name] { return Prop(name); }});

    for (const Entry& entry : entries) {
        const MeshBuilder model = entry.Build();
        if (model.TriangleCount() == 0) {
            std::fprintf(stderr, "meshgen: no model for %s (add one in tools/meshgen)\n", entry.Path.c_str());
            return 1;
        }
        if (entry.Character && (model.TriangleCount() > MaxCharacterTriangles || model.JointCount() > MaxJoints)) {
            std::fprintf(stderr, "meshgen: %s has %zu triangles and %zu joints (budget %zu, %zu)\n", entry.Path.c_str(),
                         model.TriangleCount(), model.JointCount(), MaxCharacterTriangles, MaxJoints);
            return 1;
        }
        if (!preview.empty()) {
            const std::filesystem::path picture = preview / (entry.Path + ".bmp");
            std::error_code ec;
            std::filesystem::create_directories(picture.parent_path(), ec);
            WriteIcon(model, picture.string(), 128);
        }
        const std::filesystem::path file = out / (entry.Path + ".glb");
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (!model.Write(file.string())) {
            std::fprintf(stderr, "meshgen: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    // Bag icons: each prop's model drawn as "Props/Texture/<ResName>.bmp", and the fallback.
    std::set<std::string> icons = props;
    icons.insert(UnknownProp);
    for (const std::string& name : icons) {
        const std::filesystem::path file = out / "Props" / "Texture" / (name + ".bmp");
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (!WriteIcon(Prop(name), file.string())) {
            std::fprintf(stderr, "meshgen: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    for (const char* name : UiIconNames) {
        const std::filesystem::path file = out / "UI" / "Icons" / (std::string(name) + ".bmp");
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        const MeshBuilder icon = UiIcon(name);
        if (icon.TriangleCount() == 0 || !WriteIcon(icon, file.string())) {
            std::fprintf(stderr, "meshgen: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    // The program's icon: the stone axe, the first tool a player makes.
    if (!appIcon.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(appIcon, ec);
        for (const int size : {48, 128, 256}) {
            const std::filesystem::path file = appIcon / ("shorewild-" + std::to_string(size) + ".png");
            if (!WriteAppIcon(Prop("stone_axe"), file.string(), size)) {
                std::fprintf(stderr, "meshgen: cannot write %s\n", file.c_str());
                return 1;
            }
        }
    }
    if (!stamp.empty()) std::ofstream(stamp) << entries.size() << " models\n";
    return 0;
}

}  // namespace

// Whatever escapes (a file that cannot be written, an input that does not parse) ends the tool,
// and the build step, with the reason and a failure status instead of an abort.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", "meshgen", error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unexpected error\n", "meshgen");
    }
    return 1;
}
