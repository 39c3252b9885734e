// Resource paths of props, entities, nature resources and effects, through a real resource
// store on a temporary asset folder; and the GlobalPrefabs instance across scene switches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "config/Global.h"
#include "config/GlobalPrefabs.h"
#include "config/PropCfgExt.h"
#include "config/ResManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "tests/config/TableFixture.h"

namespace sw {
namespace {

// Stands in for the UI's image kind.
struct FakeImage {
    // The byte count of the file, enough to prove that its content reached the loader.
    std::size_t Size = 0;
};

// Gives each test its own asset folder and an engine whose resource store reads from it. Tests
// write files first and then ask the code under test for them by path without extension.
class AssetPathTest : public ::testing::Test {
protected:
    AssetPathTest() {
        // The process id and the fixture's address keep test processes running at the same time
        // out of each other's folders.
        root = std::filesystem::temp_directory_path() /
               ("sw_config_paths_" + std::to_string(::getpid()) + "_" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(root);
        engine = std::make_unique<Engine>(EngineOptions{.AssetDir = root});
        // Icons are requested as a typed asset, so the store needs a loader for this type before
        // the first GetIcon call.
        resources().RegisterKind<FakeImage>({".png"}, [](const Bytes& bytes, const std::string&) {
            return std::make_shared<const FakeImage>(FakeImage{bytes.size()});
        });
    }
    ~AssetPathTest() override {
        // The engine has to go first: members are destroyed after this body, so without the reset
        // the folder would be deleted under a live store.
        engine.reset();
        std::filesystem::remove_all(root);
    }

    void Write(const std::string& relative, const std::string& content) {
        const auto file = root / relative;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the content is on file
        // before the next call reads it. Binary mode keeps encoded tables byte for byte.
        std::ofstream(file, std::ios::binary) << content;
    }
    // The name becomes the root object's name, by which tests tell which file was loaded. It is
    // pasted into the JSON unescaped, so it must not contain quotes or backslashes.
    void WriteTemplate(const std::string& path, const std::string& name) {
        Write(path + ".json", R"({"name": ")" + name + R"("})");
    }
    Resources& resources() { return engine->GetResources(); }

    // Takes the message as text, encodes it and parses the bytes back, so tests can spell out just
    // the fields they need.
    static pbcfg::PropCfg Prop(const std::string& text) {
        pbcfg::PropCfg prop;
        EXPECT_TRUE(prop.ParseFromString(test::Encode<pbcfg::PropCfg>(text)));
        return prop;
    }

    std::filesystem::path root;
    std::unique_ptr<Engine> engine;
};

TEST_F(AssetPathTest, PropAssetsByResName) {
    // The hand and fly templates share a stem and differ by folder, so the distinct names reveal a
    // mixed-up path. The effect is found through DestroyEffect instead of ResName.
    WriteTemplate("Props/HandProp/stone_spear", "hand");
    WriteTemplate("Props/FlyProp/stone_spear", "fly");
    WriteTemplate("Props/Effect/spear_break", "effect");
    Write("Props/Texture/stone_spear.png", "12345");
    const auto spear = Prop("Type: 5 ResName: 'stone_spear' DestroyEffect: 'spear_break'");

    LogCapture log;
    ASSERT_NE(PropCfgExt::GetHandPropPrefab(spear, resources()), nullptr);
    EXPECT_EQ(PropCfgExt::GetHandPropPrefab(spear, resources())->Root().Name, "hand");
    EXPECT_EQ(PropCfgExt::GetFlyPropPrefab(spear, resources())->Root().Name, "fly");
    EXPECT_EQ(PropCfgExt::GetDestroyEffectPrefab(spear, resources())->Root().Name, "effect");
    ASSERT_NE(PropCfgExt::GetIcon<FakeImage>(spear, resources()), nullptr);
    EXPECT_EQ(PropCfgExt::GetIcon<FakeImage>(spear, resources())->Size, 5u);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(AssetPathTest, MissingPropAssets) {
    const auto berry = Prop("Type: 7 ResName: 'berry'");
    LogCapture log;
    EXPECT_EQ(PropCfgExt::GetHandPropPrefab(berry, resources()), nullptr);
    EXPECT_EQ(PropCfgExt::GetFlyPropPrefab(berry, resources()), nullptr);
    EXPECT_EQ(log.Count(), 0u);  // the callers log these misses
    // Unlike the two templates above, a missing icon is logged by the getter itself.
    EXPECT_EQ(PropCfgExt::GetIcon<FakeImage>(berry, resources()), nullptr);
    EXPECT_TRUE(log.Contains("找不到道具贴图:Props/Texture/berry"));
}

TEST_F(AssetPathTest, NoDestroyEffectNeverAsksTheStore) {
    // A file that "Props/Effect/" + "" would find if the store were asked.
    WriteTemplate("Props/Effect/", "wrong");
    // DestroyEffect is not set, so the result must be null because of the empty name, even though
    // a file stands ready at the bare folder path.
    const auto club = Prop("Type: 4 ResName: 'wood_club'");
    EXPECT_EQ(PropCfgExt::GetDestroyEffectPrefab(club, resources()), nullptr);
}

TEST_F(AssetPathTest, EntityAndNatureResourceTemplates) {
    WriteTemplate("Entity/wolf", "wolf");
    WriteTemplate("NatureRes/tree", "tree");
    LogCapture log;
    EXPECT_EQ(ResManager::GetEntityPrefab("wolf", resources())->Root().Name, "wolf");
    EXPECT_EQ(ResManager::GetNatureResPrefab("tree", resources())->Root().Name, "tree");
    // A missing entity returns null silently, while a missing nature resource also logs its path;
    // the count is checked between the two to keep them apart.
    EXPECT_EQ(ResManager::GetEntityPrefab("bear", resources()), nullptr);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(ResManager::GetNatureResPrefab("rock", resources()), nullptr);
    EXPECT_TRUE(log.Contains("找不到nature resNatureRes/rock"));
}

TEST_F(AssetPathTest, GlobalTemplates) {
    LogCapture log;
    EXPECT_EQ(Global::GetUITopPrefab(resources()), nullptr);
    EXPECT_TRUE(log.Contains("找不到UI/UITop.prefab"));
    EXPECT_EQ(Global::GetEffectPrefab("wood", resources()), nullptr);
    EXPECT_TRUE(log.Contains("找不到Effect/wood"));

    // The same two paths have just missed, so this also shows that a miss is not remembered once
    // the file exists.
    WriteTemplate("UI/UITop", "top");
    WriteTemplate("Effect/wood", "stump");
    EXPECT_EQ(Global::GetUITopPrefab(resources())->Root().Name, "top");
    EXPECT_EQ(Global::GetEffectPrefab("wood", resources())->Root().Name, "stump");
}

TEST_F(AssetPathTest, TablesLoadThroughTheResourceStore) {
    Write("Config/global_cfg.pb", test::Encode<pbcfg::GlobalConfig>("InitGold: 55"));
    Write("Config/role_cfg.pb", test::Encode<pbcfg::RoleCfg>("LevelCfg { Level: 1 MaxOnlineMinute: 9 }"));
    for (const char* name :
         {"room_cfg", "prop_cfg", "prop_formula_cfg", "nature_res_cfg", "ai_cfg", "animal_res_cfg"}) {
        // An empty file decodes as a message with every field at its default, so these tables load
        // without content.
        Write(std::string("Config/") + name + ".pb", "");
    }
    Global global;
    ASSERT_TRUE(global.InitGlobalData(resources()));
    EXPECT_EQ(global.GBConfig.initgold(), 55);

    // A second file of one stem is a second asset of that name.
    Write("Config/prop_cfg.txt", "");
    LogCapture log;
    Global again;
    EXPECT_FALSE(again.InitGlobalData(resources()));
    EXPECT_TRUE(log.Contains("cant load config Config/prop_cfg: two assets of this name"));
}

TEST_F(AssetPathTest, FirstGlobalPrefabsSurvivesSceneSwitches) {
    // Handles turn false once their object is destroyed, which lets the test see what a scene
    // switch removed without touching a dead object.
    Handle<GameObject> first, second;
    engine->GetScenes().RegisterScene("Init", [&](Engine& e) {
        GameObject& a = e.GetWorld().CreateGameObject("GlobalPrefabs");
        a.AddComponent<GlobalPrefabs>();
        first = a.GetHandle();
    });
    engine->GetScenes().RegisterScene("Lobby", [&](Engine& e) {
        GameObject& b = e.GetWorld().CreateGameObject("GlobalPrefabs");
        b.AddComponent<GlobalPrefabs>();
        second = b.GetHandle();
    });
    engine->GetScenes().LoadScene("Init");
    engine->Step(1.0 / 60);
    ASSERT_TRUE(first);
    ASSERT_NE(GlobalPrefabs::Instance(), nullptr);
    EXPECT_EQ(&GlobalPrefabs::Instance()->GetGameObject(), first.Get());

    engine->GetScenes().LoadScene("Lobby");
    engine->Step(1.0 / 60);
    EXPECT_TRUE(first);  // kept across the switch
    ASSERT_TRUE(second);
    // The lobby has built its own GlobalPrefabs by now, but the instance must remain the one that
    // was there first.
    EXPECT_EQ(&GlobalPrefabs::Instance()->GetGameObject(), first.Get());

    engine->GetScenes().LoadScene("Init");
    engine->Step(1.0 / 60);
    EXPECT_FALSE(second);  // the later one was an ordinary scene object
    EXPECT_TRUE(first);
}

}  // namespace
}  // namespace sw
