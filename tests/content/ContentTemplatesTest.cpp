// Every template the island instantiates by name exists, and everything a template names
// (models, controllers and the clips their states play, mesh templates, sounds, joints) is in
// the built content pack, so no asset goes missing at run time in a room.
#include "tests/content/ContentFixture.h"

#include "PbCfg.pb.h"
#include "pbcomm.pb.h"
#include "platform/core/Log.h"
#include "platform/terrain/Heightmap.h"
#include "platform/world/AnimatorController.h"
#include "platform/world/ParticleSystem.h"
#include "screens/Skin.h"
#include "screens/UiLayers.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

namespace sw {
namespace {

using Json = nlohmann::json;

// The behaviour types a controller state may carry. CheckController fails on any other, so a new
// type has to be added here as well.
const std::set<std::string> BehaviourTypes = {"BHActionDone", "BHAttackDone", "BHAIActionDone", "BHAIDeadDone"};

// Two path lists feed the tests: the templates the game asks for by name, and the template files
// on disk. CheckNode walks a template's node tree and passes controllers on to CheckController,
// while Document supplies the JSON for both. gtest builds a new object for each test, so every
// test gets its own engine and an empty animatorModels.
class ContentTemplatesTest : public ::testing::Test, public ContentFixture {
protected:
    // Template paths the game builds from the tables and its own constants.
    std::vector<std::string> NamedByTheGame() {
        // These names come from code and not from a table, so the list has to be kept in step with
        // it by hand.
        std::vector<std::string> paths = {"Entity/role", "Effect/wood", "Effect/to_zombie_form",
                                          "Effect/to_human_form", "UI/UITop", "Island/NatureResRoot"};
        const auto ai = Table<pbcfg::AICfgList>("ai_cfg");
        const auto animals = Table<pbcfg::AnimalResList>("animal_res_cfg");
        const auto map = Table<pbcfg::MapInitData>("map_init_cfg");
        const auto props = Table<pbcfg::PropCfgList>("prop_cfg");
        // The product is 0 as soon as one of the four lists is empty, so a single check covers
        // them all.
        EXPECT_GT(ai.list_size() * animals.list_size() * map.resources_size() * props.list_size(), 0) << "tables load";
        for (const auto& kind : ai.list()) paths.push_back("Entity/" + kind.resname());
        for (const auto& res : animals.list()) paths.push_back("NatureRes/" + res.resname());
        for (const auto& res : map.resources()) paths.push_back("NatureRes/" + res.resname());
        for (const auto& prop : props.list()) {
            // Every prop needs a template for the hand. Only a weapon with a positive FlySpeed
            // also needs a flying one, and only a prop with a DestroyEffect needs an effect.
            paths.push_back("Props/HandProp/" + prop.resname());
            if (prop.isweapon() && prop.flyspeed() > 0) paths.push_back("Props/FlyProp/" + prop.resname());
            if (!prop.destroyeffect().empty()) paths.push_back("Props/Effect/" + prop.destroyeffect());
        }
        return paths;
    }

    // Every template file of the content folders.
    std::vector<std::string> AllTemplates() {
        std::vector<std::string> paths;
        for (const char* folder : {"Entity", "NatureRes", "Props", "Effect", "Island"}) {
            // The directory iterator throws when the folder does not exist, so a lost content
            // folder fails the test and is not skipped.
            const auto root = Res().Root() / folder;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
                if (entry.is_regular_file() && entry.path().extension() == ".json") {
                    auto relative = std::filesystem::relative(entry.path(), Res().Root());
                    paths.push_back(relative.replace_extension().generic_string());
                }
        }
        // The UI folder is not walked above, so its one template is added by name.
        paths.push_back("UI/UITop");
        return paths;
    }

    // Checks a controller and returns its model path ("" when it is not usable).
    std::string CheckController(const std::string& path) {
        SCOPED_TRACE(path);
        auto doc = Document(path);
        EXPECT_TRUE(doc.has_value()) << "no controller";
        // The failed EXPECT does not stop a function that returns a value, so the document must be
        // tested again before use.
        if (!doc) return {};
        // The engine reads it too (names of states and parameters consistent).
        EXPECT_NE(Res().Load<AnimatorController>(path), nullptr);
        const std::string model = doc->value("model", std::string());
        MeshAssetPtr mesh = Model(model);
        EXPECT_NE(mesh, nullptr) << "model " << model;
        if (!mesh) return {};
        EXPECT_TRUE(mesh->IsSkinned());
        // State names are collected in full before the transitions are checked, because a
        // transition may lead to a state listed further down.
        std::set<std::string> params, states;
        // On this mutable document a key that is not there reads as null, and looping over null
        // does nothing, so a controller without parameters is accepted.
        for (const auto& p : (*doc)["parameters"]) params.insert(p.value("name", std::string()));
        for (const auto& s : (*doc)["states"]) {
            states.insert(s.value("name", std::string()));
            const std::string clip = s.value("clip", std::string());
            EXPECT_NE(mesh->FindClip(clip), nullptr) << "state " << s.value("name", "") << " plays missing clip " << clip;
            for (const auto& b : s.value("behaviours", Json::array()))
                EXPECT_TRUE(BehaviourTypes.contains(b.value("type", std::string()))) << b.dump();
        }
        EXPECT_TRUE(states.contains(doc->value("defaultState", std::string())));
        for (const auto& t : (*doc)["transitions"]) {
            const std::string from = t.value("from", std::string());
            // "Any" is allowed as a source without being a state; a target must always be a listed
            // state.
            EXPECT_TRUE(from == "Any" || states.contains(from)) << t.dump();
            EXPECT_TRUE(states.contains(t.value("to", std::string()))) << t.dump();
            for (const auto& c : t["conditions"]) EXPECT_TRUE(params.contains(c.value("parameter", std::string()))) << c.dump();
        }
        return model;
    }

    void CheckNode(const std::string& path, const Json& node, const Json& root, const std::string& skinModelAbove) {
        // A skinned mesh found on this node replaces the inherited one for the children only.
        // Siblings and the parent keep their own value.
        std::string skinModel = skinModelAbove;
        for (const auto& c : node.value("components", Json::array())) {
            const std::string type = c.value("type", std::string());
            SCOPED_TRACE(path + " " + node.value("name", std::string()) + " " + type);
            if (type == "MeshRenderer" || type == "SkinnedMeshRenderer") {
                MeshAssetPtr mesh = Model(c.value("mesh", std::string()));
                // Fatal only for this call: it leaves the rest of this node and its children
                // unchecked, while the caller goes on with the next sibling.
                ASSERT_NE(mesh, nullptr) << c.dump();
                if (type == "SkinnedMeshRenderer") {
                    EXPECT_TRUE(mesh->IsSkinned());
                    skinModel = mesh->Path();
                }
            } else if (type == "Animator") {
                const std::string model = CheckController(c.value("controller", std::string()));
                // May add an empty string when the controller is unusable. That does no harm, as
                // the set is only asked for certain model names.
                animatorModels.insert(model);
            } else if (type == "FormComponent") {
                // The clips of a controller are looked up in its own model, so the avatar set for
                // that form has to be the same model. This is checked for both forms.
                EXPECT_EQ(CheckController(c.value("roleController", std::string())), c.value("roleAvatar", std::string()));
                EXPECT_EQ(CheckController(c.value("zombieController", std::string())), c.value("zombieAvatar", std::string()));
                EXPECT_TRUE(Document(c.value("zombieMeshPrefab", std::string())).has_value());
                // The path is resolved from the root of the template, not from the node that holds
                // the component.
                EXPECT_TRUE(HasDescendant(root, c.value("roleMeshInstance", std::string())));
            } else if (type == "Role") {
                EXPECT_TRUE(HasDescendant(root, c.value("handPoint", std::string())));
            } else if (type == "WalkSoundComponent") {
                EXPECT_NE(Res().LoadBytes(c.value("walkClip", std::string())), nullptr);
                EXPECT_NE(Res().LoadBytes(c.value("runClip", std::string())), nullptr);
            } else if (type == "JointFollower") {
                // Uses the model from above and not skinModel, so a skinned mesh on the follower's
                // own node does not count.
                MeshAssetPtr mesh = Model(skinModelAbove);
                ASSERT_NE(mesh, nullptr) << "no skinned model above the follower";
                // A negative index means the model has no joint of that name.
                EXPECT_GE(mesh->FindJoint(c.value("joint", std::string())), 0);
            }
        }
        for (const auto& child : node.value("children", Json::array())) CheckNode(path, child, root, skinModel);
    }

    // Follows a slash-separated path downwards, one child name per round. For "a/b" the first
    // round takes "a" and moves start to 2; the second takes "b", finds no further slash and
    // returns true. The starting node's own name is not part of the path. An empty path looks for
    // a child with an empty name, so a component that lacks the field normally fails.
    static bool HasDescendant(const Json& node, const std::string& relative) {
        const Json* at = &node;
        std::size_t start = 0;
        while (start <= relative.size()) {
            const std::size_t slash = relative.find('/', start);
            const std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            // Set anew for each level. The loop below does not stop at a match, so among siblings
            // of one name the last is followed.
            const Json* next = nullptr;
            if (at->contains("children"))
                for (const auto& child : at->at("children"))
                    if (child.value("name", std::string()) == part) next = &child;
            if (!next) return false;
            at = next;
            if (slash == std::string::npos) return true;
            start = slash + 1;
        }
        return false;
    }

    // Filled by CheckNode during the walk and read once all templates have been visited.
    std::set<std::string> animatorModels;
};

TEST_F(ContentTemplatesTest, EveryTemplateTheGameNamesExists) {
    const auto paths = NamedByTheGame();
    // Repeated paths are counted too, since several map records can name the same template.
    EXPECT_GT(paths.size(), 30u);
    for (const std::string& path : paths) EXPECT_TRUE(Document(path).has_value()) << path;
}

TEST_F(ContentTemplatesTest, EverythingATemplateNamesExists) {
    for (const std::string& path : AllTemplates()) {
        auto doc = Document(path);
        ASSERT_TRUE(doc.has_value()) << path;
        // The document is passed twice, as the node to start from and as the root for path
        // lookups. The empty string says that no skinned model lies above.
        CheckNode(path, *doc, *doc, "");
    }
    // Players and every creature kind are animated.
    for (const char* model : {"Models/human", "Models/rabbit", "Models/wolf", "Models/boar", "Models/deer"})
        EXPECT_TRUE(animatorModels.contains(model)) << model;
}

TEST_F(ContentTemplatesTest, EveryTemplateInstantiatesWithItsModels) {
    // Opened before the first Instantiate, because a model or controller that does not load shows
    // up as a log line and not as a null object.
    LogCapture log;
    for (const std::string& path : AllTemplates()) {
        GameObject* object = GetEngine().GetWorld().Instantiate(path);
        EXPECT_NE(object, nullptr) << path;
    }
    // Runs one frame at 60 Hz before the log is read, so that complaints raised during the first
    // step count as well.
    GetEngine().Step(1.0 / 60);
    EXPECT_FALSE(log.Contains("mesh: no model")) << "a template names a model that does not load";
    EXPECT_FALSE(log.Contains("does not load"));
    EXPECT_FALSE(log.Contains("Instantiate: no template"));
    EXPECT_FALSE(log.Contains("animator controller")) << "a controller does not load";
}

TEST_F(ContentTemplatesTest, EveryPropHasABagIcon) {
    const auto props = Table<pbcfg::PropCfgList>("prop_cfg");
    ASSERT_GT(props.list_size(), 0);
    for (const auto& prop : props.list()) {
        SCOPED_TRACE(prop.resname());
        auto bytes = Res().LoadBytes("Props/Texture/" + prop.resname());
        ASSERT_NE(bytes, nullptr);
        // Also keeps the header reads below, which reach up to byte 25, inside the data.
        ASSERT_GT(bytes->size(), 122u);
        // Reads four bytes with the lowest first, so 64, 0, 0, 0 gives 64. The top byte is cast to
        // unsigned before the shift, because as an int a value of 128 or more would run into the
        // sign bit.
        const auto u32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>((*bytes)[at] | (*bytes)[at + 1] << 8 | (*bytes)[at + 2] << 16 |
                                              static_cast<std::uint32_t>((*bytes)[at + 3]) << 24);
        };
        EXPECT_EQ((*bytes)[0], 'B');
        EXPECT_EQ((*bytes)[1], 'M');
        // A BMP header keeps the start of the pixels at byte 10, the width at 18 and the height at
        // 22.
        const std::uint32_t width = u32(18), height = u32(22), offset = u32(10);
        EXPECT_EQ(width, 64u);
        EXPECT_EQ(height, 64u);
        // Four bytes per pixel with no padding: 64 * 64 * 4 = 16384 bytes must follow the offset,
        // and nothing after them.
        ASSERT_EQ(bytes->size(), offset + width * height * 4);
        // The prop is drawn on a clear background: both opaque and clear pixels.
        std::size_t opaque = 0, clear = 0;
        // Starts at the fourth byte of the first pixel, its alpha, and moves one pixel at a time.
        // Partly transparent pixels are counted in neither sum.
        for (std::size_t i = offset + 3; i < bytes->size(); i += 4) {
            opaque += (*bytes)[i] == 255;
            clear += (*bytes)[i] == 0;
        }
        // More than 64 of the 4096 pixels, so a few stray ones are not enough.
        EXPECT_GT(opaque, 64u);
        EXPECT_GT(clear, 64u);
    }
}

// The program's icon (the window's, and the desktop entry's once installed) at the icon theme's
// sizes: RGBA PNGs of that size, a round picture on a clear square.
TEST_F(ContentTemplatesTest, TheProgramsIconComesAtTheThemesSizes) {
    for (const int size : {48, 128, 256}) {
        SCOPED_TRACE(size);
        const auto bytes = Res().LoadBytes("Icons/shorewild-" + std::to_string(size));
        ASSERT_NE(bytes, nullptr);
        int width = 0, height = 0, channels = 0;
        std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
            stbi_load_from_memory(bytes->data(), static_cast<int>(bytes->size()), &width, &height, &channels, 4),
            &stbi_image_free);
        ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
        EXPECT_EQ(width, size);
        EXPECT_EQ(height, size);
        EXPECT_EQ(channels, 4);
        const auto alpha = [&](int x, int y) {
            return pixels.get()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4 + 3];
        };
        EXPECT_EQ(alpha(0, 0), 0);
        EXPECT_EQ(alpha(size - 1, size - 1), 0);
        EXPECT_EQ(alpha(size / 2, size / 2), 255);
        EXPECT_EQ(alpha(size / 2, size / 8), 255) << "the disc reaches near the edge";
    }
}

TEST_F(ContentTemplatesTest, EveryInterfaceIconIsAPictureOnAClearSquare) {
    for (const char* path : {Skin::GoldIcon, Skin::GemIcon, Skin::AttackIcon, Skin::OperateIcon, Skin::BagIcon,
                             Skin::MarketIcon, Skin::SettingsIcon, Skin::LeaveIcon}) {
        SCOPED_TRACE(path);
        auto bytes = Res().LoadBytes(path);
        ASSERT_NE(bytes, nullptr) << "meshgen draws it";
        ASSERT_GT(bytes->size(), 122u);
        EXPECT_EQ((*bytes)[0], 'B');
        EXPECT_EQ((*bytes)[1], 'M');
        std::size_t opaque = 0, clear = 0;
        const std::size_t offset = static_cast<std::size_t>((*bytes)[10] | (*bytes)[11] << 8);
        for (std::size_t i = offset + 3; i < bytes->size(); i += 4) {
            opaque += (*bytes)[i] == 255;
            clear += (*bytes)[i] == 0;
        }
        EXPECT_GT(opaque, 64u);
        EXPECT_GT(clear, 64u);
    }
}

// The two layers made from templates sit where the list of layers puts them: the labels under
// the HUD, the boxes above everything.
TEST_F(ContentTemplatesTest, TemplateLayersKeepTheirPlaceInTheListOfLayers) {
    const auto orderOf = [this](const std::string& path) {
        auto bytes = Res().LoadBytes(path);
        if (!bytes) return std::optional<int>();
        const auto tree = nlohmann::json::parse(bytes->begin(), bytes->end());
        for (const auto& component : tree["components"])
            if (component.value("type", "") == "Canvas") return std::optional<int>(component.value("sortingOrder", 0));
        return std::optional<int>();
    };
    EXPECT_EQ(orderOf("UI/UITop.json"), UiLayers::WorldLabels);
    EXPECT_EQ(orderOf("UI/MsgBoxManager.json"), UiLayers::Boxes);
}

TEST_F(ContentTemplatesTest, EffectsCarryAParticleSystem) {
    for (const std::string& path : AllTemplates()) {
        if (!path.starts_with("Effect/") && !path.starts_with("Props/Effect/")) continue;
        auto doc = Document(path);
        ASSERT_TRUE(doc.has_value());
        int particles = 0, effects = 0;
        for (const auto& c : (*doc)["components"]) {
            // Adds 1 for each match, so a doubled component fails the check below just as an
            // absent one does.
            particles += c.value("type", std::string()) == "ParticleSystem";
            effects += c.value("type", std::string()) == "ParticleEffect";
        }
        EXPECT_EQ(particles, 1) << path;
        EXPECT_EQ(effects, 1) << path;
        // Played, it shows particles at once and is over within its duration plus a lifetime.
        GameObject* object = GetEngine().GetWorld().Instantiate(path);
        ASSERT_NE(object, nullptr);
        auto* system = object->GetComponent<ParticleSystem>();
        ASSERT_NE(system, nullptr) << path;
        // A looping system would not come to an end, and the last check here relies on it
        // stopping.
        EXPECT_FALSE(system->Loop) << path;
        system->Play();
        system->Simulate(0.05f);
        EXPECT_GT(system->ParticleCount(), 5u) << path;
        // Moves on in steps of 0.02 s until the emission time and the longest particle life have
        // passed, with 0.1 s to spare. A Duration of 0.5 and a Lifetime.y of 1 would be simulated
        // to about 1.6 s.
        for (float t = 0.05f; t < system->Duration + system->Lifetime.y + 0.1f; t += 0.02f) system->Simulate(0.02f);
        EXPECT_FALSE(system->IsPlaying()) << path;
    }
}

TEST_F(ContentTemplatesTest, LayoutPlacesEveryMapResourceUnderItsId) {
    const auto map = Table<pbcfg::MapInitData>("map_init_cfg");
    ASSERT_GT(map.resources_size(), 0);
    auto ground = Res().Load<Heightmap>("Terrain/island");
    ASSERT_NE(ground, nullptr);
    auto layout = Document("Island/NatureResRoot");
    ASSERT_TRUE(layout.has_value());
    const Json& children = (*layout)["children"];
    // Equal counts, unique names and a match for every map record together prove that the layout
    // holds no extra node.
    ASSERT_EQ(children.size(), static_cast<std::size_t>(map.resources_size()));
    std::map<std::string, const Json*> byName;
    // A repeated name overwrites its earlier entry and leaves the map smaller than the list, which
    // the next line detects. The pointers refer into `layout`, which must stay alive and unchanged
    // while they are used.
    for (const auto& child : children) byName[child.value("name", std::string())] = &child;
    ASSERT_EQ(byName.size(), children.size()) << "names are unique";
    for (const auto& res : map.resources()) {
        // A record with ResName "tree" and ID 12 would have to be the node "tree-12".
        const std::string name = res.resname() + "-" + std::to_string(res.id());
        SCOPED_TRACE(name);
        ASSERT_TRUE(byName.contains(name));
        const Json& node = *byName[name];
        // The map's x and y lie on the ground plane, so y is compared with the third coordinate.
        // The second is the height, taken from the terrain at that spot.
        EXPECT_FLOAT_EQ(node["position"][0].get<float>(), res.x());
        EXPECT_FLOAT_EQ(node["position"][2].get<float>(), res.y());
        EXPECT_NEAR(node["position"][1].get<float>(), ground->Height(res.x(), res.y()), 1e-4f) << "stands on the ground";
        // Without these flags a node that lacks one of the components would pass, since the checks
        // inside the loop would not run.
        bool baseRes = false, trigger = false;
        for (const auto& c : node["components"]) {
            if (c["type"] == "BaseRes") {
                baseRes = true;
                // The layout stores the resource type by its enum name, while the table holds the
                // enum value.
                EXPECT_EQ(c["ResType"], pbcomm::EResType_Name(res.res()));
                EXPECT_EQ(c["MaxCount"], res.maxcount());
            }
            if (c["type"] == "SphereTrigger") {
                trigger = true;
                EXPECT_FLOAT_EQ(c["radius"].get<float>(), res.radius());
            }
        }
        EXPECT_TRUE(baseRes);
        EXPECT_TRUE(trigger);
    }
}

}  // namespace
}  // namespace sw
