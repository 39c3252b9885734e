// The models' GL buffers: one upload per model with its culling bounds, and the eviction that
// frees a model nobody has drawn for a while (and lets go of the asset) while one drawn every
// frame stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <glm/geometric.hpp>

#include "platform/desktop/GpuMeshCache.h"
#include "tests/desktop/DesktopFixture.h"

namespace sw {
namespace {

// A model of the built content, read straight from its file so that nothing else holds it.
MeshAssetPtr LoadModel(const std::string& name) {
    const char* assets = std::getenv("SHOREWILD_ASSETS");
    if (!assets) return nullptr;
    const std::string path = "Models/" + name;
    std::ifstream file(std::filesystem::path(assets) / (path + ".glb"), std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string error;
    auto parsed = MeshAsset::Parse(bytes, path, &error);
    EXPECT_TRUE(parsed) << path << ": " << error;
    return parsed ? std::make_shared<const MeshAsset>(std::move(*parsed)) : nullptr;
}

using GpuMeshCacheTest = test::WindowFixture;  // for its GL context

TEST_F(GpuMeshCacheTest, UploadsAModelOnceWithTheBoundsOfItsBox) {
    const MeshAssetPtr tree = LoadModel("tree");
    ASSERT_TRUE(tree);
    GpuMeshCache cache;
    cache.BeginFrame();
    const GpuMeshCache::GpuMesh& first = cache.Get(tree);
    const GpuMeshCache::GpuMesh& again = cache.Get(tree);
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_NE(first.Vao, 0u);
    EXPECT_EQ(first.Indices, static_cast<int>(tree->Indices().size()));
    const glm::vec3 lo = tree->BoundsMin(), hi = tree->BoundsMax();
    EXPECT_FLOAT_EQ(first.Centre.y, (lo.y + hi.y) / 2);
    EXPECT_FLOAT_EQ(first.Radius, glm::length(hi - lo) / 2);
    EXPECT_FLOAT_EQ(first.Footprint, std::max(hi.x - lo.x, hi.z - lo.z) / 2);
    cache.EndFrame();
}

TEST_F(GpuMeshCacheTest, FreesAModelLeftUndrawnAndKeepsOneDrawnEveryFrame) {
    MeshAssetPtr tree = LoadModel("tree"), rock = LoadModel("rock");
    ASSERT_TRUE(tree && rock);
    const std::weak_ptr<const MeshAsset> treeAlive = tree;
    GpuMeshCache cache;
    cache.BeginFrame();
    cache.Get(tree);
    cache.Get(rock);
    cache.EndFrame();
    tree.reset();  // only the cache holds it now
    // The tree was last drawn in frame 1; checks run on every 300th frame and free what has
    // gone unused for more than 600 frames, so the check of frame 900 is the first to free it.
    for (int frame = 2; frame <= 900; ++frame) {
        cache.BeginFrame();
        cache.Get(rock);
        cache.EndFrame();
        if (frame == 899) {
            EXPECT_EQ(cache.Size(), 2u) << "kept through the check of frame 600";
            EXPECT_FALSE(treeAlive.expired()) << "the cache holds the asset it keeps";
        }
    }
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_TRUE(treeAlive.expired()) << "freed with its buffers";
    cache.BeginFrame();
    EXPECT_EQ(cache.Get(rock).Indices, static_cast<int>(rock->Indices().size())) << "the rock stayed";
    cache.EndFrame();
}

}  // namespace
}  // namespace sw
