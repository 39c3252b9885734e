// The heightmap: exact at grid points, bilinear between, clamped outside; the file format and
// its refusals; the generated island (size, sea at the edges, level ground at the map's places).
#include "platform/terrain/Heightmap.h"

#include <gtest/gtest.h>
#include <google/protobuf/text_format.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PbCfg.pb.h"
#include "platform/core/Engine.h"
#include "platform/world/TerrainComponent.h"
#include "platform/world/WorldFacilities.h"
#include "tests/platform/EngineFixture.h"

namespace sw {
namespace {

// 3 x 3 samples, cell 2: heights z-row by z-row.
Heightmap Small() {
    // The sample at column i, row j is 10 j + i, so with cell 2 a height inside the grid is x / 2
    // + 5 z: at (3, 3) that is 1.5 + 15 = 16.5. The different slopes make swapped axes show up.
    return *Heightmap::FromSamples(3, 3, 2.0f, {0, 1, 2,  //
                                                10, 11, 12,  //
                                                20, 21, 22});
}

TEST(HeightmapTest, SamplesExactAtGridPointsAndBilinearBetween) {
    const Heightmap map = Small();
    struct Case {
        float X, Z, Height;
    } cases[] = {
        {0, 0, 0},     {2, 0, 1},     {4, 0, 2},     {0, 2, 10},   {2, 2, 11},
        {4, 4, 22},    {0, 4, 20},    {1, 0, 0.5f},  {0, 1, 5},    {1, 1, 5.5f},
        {3, 3, 16.5f}, {4, 3, 17},    {-5, -5, 0},   {9, 9, 22},   {9, 0, 2},
        {-1, 2, 10},   {2.5f, 0, 1.25f},
    };
    // The last four or so cases lie off the grid, which covers 0 to 4 on both axes. Each
    // coordinate is clamped on its own: (9, 0) reads as (4, 0) and gives 2, and (-1, 2) reads as
    // (0, 2) and gives 10.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(map.Height(c.X, c.Z), c.Height) << "at " << c.X << ", " << c.Z;
    // Exactly, not nearly, at the grid points (the last row and column included).
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(map.Height(static_cast<float>(i) * 2, static_cast<float>(j) * 2), map.At(i, j));
    // NaN compares false with everything, so it needs its own check besides the off-grid cases.
    // The first sample is 0 too, so this accepts either a fixed 0 or a clamp to that corner.
    EXPECT_EQ(map.Height(NAN, NAN), 0.0f);
}

TEST(HeightmapTest, RoundTripsThroughItsFileFormat) {
    const Heightmap map = Small();
    const auto bytes = map.Serialize();
    auto back = Heightmap::Parse(std::span<const std::uint8_t>(bytes));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width(), 3);
    EXPECT_EQ(back->Depth(), 3);
    EXPECT_EQ(back->CellSize(), 2.0f);
    EXPECT_EQ(back->Samples(), map.Samples());
    EXPECT_FLOAT_EQ(back->SizeX(), 4.0f);
}

TEST(HeightmapTest, RefusesFilesThatAreNotWellFormed) {
    const auto good = Small().Serialize();
    // Overwrites bytes in a copy and keeps the length, so a refusal comes from the changed field
    // and not from the file's size. The offset plus the patch must fit inside the serialized map,
    // as memcpy checks no bounds.
    auto with = [&](std::size_t offset, std::vector<std::uint8_t> bytes) {
        auto out = good;
        std::memcpy(out.data() + offset, bytes.data(), bytes.size());
        return out;
    };
    const float nan = NAN;
    std::vector<std::uint8_t> nanBytes(4);
    std::memcpy(nanBytes.data(), &nan, 4);
    // Numbers are patched low byte first: version at 4, width at 8, cell size at 16, first height
    // at 20. The huge width is 2147483647, which times a depth of 3 overflows 32 bits. One byte
    // too few and one too many are both refused, so the length must match exactly.
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    } cases[] = {
        {"empty", {}},
        {"bad magic", with(0, {'X', 'W', 'H', 'M'})},
        {"other version", with(4, {2, 0, 0, 0})},
        {"width 1", with(8, {1, 0, 0, 0})},
        {"huge width", with(8, {0xff, 0xff, 0xff, 0x7f})},
        {"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"trailing bytes", [&] { auto b = good; b.push_back(0); return b; }()},
        {"zero cell size", with(16, {0, 0, 0, 0})},
        {"height not a number", with(20, nanBytes)},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by an earlier refusal can't pass for
        // this one.
        std::string error;
        EXPECT_FALSE(Heightmap::Parse(std::span<const std::uint8_t>(c.Bytes), &error)) << c.Name;
        EXPECT_FALSE(error.empty()) << c.Name;
    }
    // A 2 x 2 grid needs four samples and gets three. The next check has the right count, so only
    // its negative cell size can be refused.
    EXPECT_FALSE(Heightmap::FromSamples(2, 2, 1.0f, {0, 0, 0}));
    EXPECT_FALSE(Heightmap::FromSamples(2, 2, -1.0f, {0, 0, 0, 0}));
}

class TerrainTest : public test::EngineTest {};

TEST_F(TerrainTest, ComponentSamplesItsHeightmapFromTheObjectsPlace) {
    // The string is built from a pair of iterators because the bytes are binary: a C string would
    // end at the first zero byte.
    WriteAsset("Terrain/small.height", [] {
        const auto b = Small().Serialize();
        return std::string(b.begin(), b.end());
    }());
    RegisterWorld(*engine);
    GameObject& ground = engine->GetWorld().CreateGameObject("Ground");
    ground.GetTransform().SetPosition({10, 100, 20});
    auto& terrain = ground.AddComponent<TerrainComponent>();
    terrain.SetHeightmap(engine->GetResources().Load<Heightmap>("Terrain/small"));
    ASSERT_TRUE(terrain.GetHeightmap());
    // The object's position is taken off x and z and its height added: (12, 22) is (2, 2) on the
    // map, 11 + 100 = 111. Likewise (11, 21) is (1, 1), 5.5 + 100 = 105.5.
    EXPECT_FLOAT_EQ(terrain.SampleHeight(12, 22), 111.0f);
    EXPECT_FLOAT_EQ(terrain.SampleHeight(11, 21), 105.5f);
    EXPECT_EQ(engine->GetWorld().FindObjectOfType<TerrainComponent>(), &terrain);
}

TEST_F(TerrainTest, MissingHeightmapIsLoggedAndTheGroundIsFlat) {
    RegisterWorld(*engine);
    // The capture has to exist before the component is added, since no later call here would cause
    // the message. No heightmap is set, so the path in the message is the component's default.
    LogCapture log;
    GameObject& ground = engine->GetWorld().CreateGameObject("Ground");
    auto& terrain = ground.AddComponent<TerrainComponent>();
    EXPECT_TRUE(log.Contains("Terrain: no heightmap at 'Terrain/island'"));
    EXPECT_EQ(terrain.SampleHeight(5, 5), 0.0f);
}

// The built island: the asset every client and the server read.
class IslandTest : public ::testing::Test {
protected:
    // The environment must set SHOREWILD_ASSETS to the directory that holds Terrain/island.height.
    static std::filesystem::path Assets() { return std::getenv("SHOREWILD_ASSETS"); }
};

TEST_F(IslandTest, IslandIsLevelAtEveryPlaceOfTheMapAndSeaAtTheEdges) {
    std::string error;
    auto island = Heightmap::Load(Assets() / "Terrain/island.height", &error);
    ASSERT_TRUE(island) << error;
    EXPECT_FLOAT_EQ(island->SizeX(), 256.0f);
    EXPECT_FLOAT_EQ(island->SizeZ(), 256.0f);

    // The places come from the source tree's config and the heights from the built asset, so
    // moving or widening a place there needs an island built to match.
    std::ifstream in(std::filesystem::path(SHOREWILD_SOURCE_DIR) / "assets/Config/map_init_cfg.txtpb");
    std::stringstream text;
    text << in.rdbuf();
    pbcfg::MapInitData map;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(text.str(), &map));
    // A file that didn't open leaves the text empty, which can parse as an empty message. Without
    // this check the loop over resources could then pass with nothing tested.
    ASSERT_GT(map.resources_size(), 0);

    // The ASSERT inside returns from this lambda only, so an uneven place reports its first bad
    // point and the remaining places are still checked.
    auto expectLevel = [&](float x, float z, float radius, const std::string& what) {
        const float level = island->Height(x, z);
        EXPECT_GT(level, 0.0f) << what << " is under the sea";
        // Within the disc less one cell, every bilinear corner lies on the disc.
        const float r = std::max(0.0f, radius - island->CellSize());
        // When the radius is no larger than a cell, r is 0 and the loops visit just the centre.
        for (float dx = -r; dx <= r; dx += 0.5f)
            for (float dz = -r; dz <= r; dz += 0.5f) {
                if (dx * dx + dz * dz <= r * r) {
                    ASSERT_FLOAT_EQ(island->Height(x + dx, z + dz), level) << what;
                }
            }
    };
    // The config's places are flat, so their y is the world's z.
    for (const auto& res : map.resources())
        expectLevel(res.x(), res.y(), res.radius(), res.resname() + "-" + std::to_string(res.id()));
    expectLevel(map.playerinitpos().x(), map.playerinitpos().y(), map.playerinitpos().range(), "start area");
    for (const auto& point : map.aipointlist()) expectLevel(point.initx(), point.inity(), 3.0f, "spawn point");

    float highest = -1e9f;
    for (float h : island->Samples()) highest = std::max(highest, h);
    EXPECT_GT(highest, 5.0f) << "no hills";
    // Seventeen points on each edge, corners included, 16 apart. Height 0 is sea level, so each
    // must be strictly below it.
    for (float t = 0; t <= 256; t += 16) {
        EXPECT_LT(island->Height(t, 0), 0.0f);
        EXPECT_LT(island->Height(0, t), 0.0f);
        EXPECT_LT(island->Height(t, 256), 0.0f);
        EXPECT_LT(island->Height(256, t), 0.0f);
    }
}

}  // namespace
}  // namespace sw
