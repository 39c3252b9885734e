/*
 * Writes small files into the fixture's temporary asset folder and loads them back through the
 * engine's resources. Assets are asked for by a relative path without extension, as raw bytes, as
 * a folder listing or as a type with a registered loader. Failure is a null pointer or an empty
 * list, and repeated loads share one object.
 */
#include "EngineFixture.h"

#include <gmock/gmock.h>

namespace sw::test {
namespace {

// A missing asset turns into readable text, so a failed check prints a mismatch rather than
// dereferencing null.
std::string Text(const std::shared_ptr<const Bytes>& bytes) { return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>"; }

TEST_F(EngineTest, BytesByPathWithoutExtension) {
    // The length is given because the content holds a zero byte, where a plain C string would end
    // after two bytes.
    WriteAsset("Config/global_cfg.bytes", std::string("\x08\x01\x00\xff", 4));
    WriteAsset("Config/room_cfg", "plain");
    auto& resources = engine->GetResources();
    auto global = resources.LoadBytes("Config/global_cfg");
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->size(), 4u);
    EXPECT_EQ((*global)[3], 0xff);
    EXPECT_EQ(Text(resources.LoadBytes("Config/room_cfg")), "plain");
    EXPECT_EQ(resources.LoadBytes("Config/global_cfg"), global) << "loaded assets are shared";
}

TEST_F(EngineTest, MissingOrEscapingPathsAreNone) {
    WriteAsset("Config/a.bytes", "a");
    // The file really exists one level above the root, so a null result shows that the path was
    // refused, not that nothing was there.
    std::ofstream(assetDir.parent_path() / "outside.bytes") << "secret";
    auto& resources = engine->GetResources();
    for (const char* path : {"Config/missing", "Nope/a", "", "/etc/passwd", "../outside", "Config/../../outside",
                             "Config\\a"}) {
        EXPECT_EQ(resources.LoadBytes(path), nullptr) << path;
        EXPECT_EQ(resources.Load<Template>(path), nullptr) << path;
    }
    EXPECT_TRUE(resources.LoadAll("Missing").empty());
    EXPECT_TRUE(resources.LoadAll("../").empty());
    // It lies outside assetDir, so the fixture's cleanup does not reach it.
    std::filesystem::remove(assetDir.parent_path() / "outside.bytes");
}

TEST_F(EngineTest, LoadAllListsAFolderWithItsBytesInNameOrder) {
    // Written in reverse order, so the listing's order must come from the names.
    WriteAsset("Config/b_cfg.bytes", "bb");
    WriteAsset("Config/a_cfg.bytes", "a");
    WriteAsset("Config/Sub/c.bytes", "not listed");
    auto assets = engine->GetResources().LoadAll("Config/");
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].Name, "a_cfg");
    EXPECT_EQ(assets[0].Path, "Config/a_cfg");
    EXPECT_EQ(Text(assets[0].Data), "a");
    EXPECT_EQ(assets[1].Name, "b_cfg");
    EXPECT_EQ(Text(assets[1].Data), "bb");
}

TEST_F(EngineTest, RegisteredKindLoadsByItsExtensionsAndIsCached) {
    struct Clip {
        std::size_t Length;
    };
    int loads = 0;
    auto& resources = engine->GetResources();
    resources.RegisterKind<Clip>({".wav", ".ogg"}, [&loads](const Bytes& bytes, const std::string&) {
        ++loads;
        return std::make_shared<const Clip>(Clip{bytes.size()});
    });
    WriteAsset("Sounds/click.ogg", "12345");
    WriteAsset("Sounds/click.txt", "ignored");
    auto clip = resources.Load<Clip>("Sounds/click");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Length, 5u);
    EXPECT_EQ(resources.Load<Clip>("Sounds/click"), clip);
    // The second Load was served from the cache; the loader ran once.
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(resources.Load<Clip>("Sounds/missing"), nullptr);

    struct Unregistered {};
    LogCapture capture;
    EXPECT_EQ(resources.Load<Unregistered>("Sounds/click"), nullptr);
    EXPECT_TRUE(capture.Contains("no loader registered"));
}

TEST(Resources, DefaultRootFollowsTheEnvironment) {
    const char* previous = std::getenv("SHOREWILD_ASSETS");
    // Copied because setenv may invalidate the text getenv points to; previous is used later just
    // as a null test.
    const std::string saved = previous ? previous : "";
    setenv("SHOREWILD_ASSETS", "/tmp/sw-assets-here", 1);
    EXPECT_EQ(Resources::DefaultRoot(), std::filesystem::path("/tmp/sw-assets-here"));
    if (previous)
        setenv("SHOREWILD_ASSETS", saved.c_str(), 1);
    else
        unsetenv("SHOREWILD_ASSETS");
}

}  // namespace
}  // namespace sw::test
