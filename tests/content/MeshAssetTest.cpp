// The generated models as the game reads them: budgets and clips of every model, CPU skinning
// that follows the pose, clip lengths from the files, and refusal of damaged files.
#include "tests/content/ContentFixture.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/world/Animator.h"
#include "platform/world/JointFollower.h"
#include "platform/world/MeshClipLengths.h"
#include "platform/world/MeshRenderer.h"
#include "platform/world/SkinnedMeshRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

namespace sw {
namespace {

// Loads models through the fixture's resource store and checks them in layers: the parsed asset,
// the skin renderer that poses it on an object, and the animator that drives the renderer in a
// stepped engine. A later test splits a good model into its JSON and binary chunks, damages one
// field at a time and expects the parser to refuse the result with a reason. The last test runs
// the model generator twice and compares the files byte by byte. The two clip lists here say what
// a human-shaped model and a creature must carry.
const std::vector<std::string> PlayerClips = {"idle", "walk", "run", "attack", "operate", "chop", "eat", "death"};
// Only this list has "ready", so the clip length test can ask the human for it and expect nothing.
const std::vector<std::string> CreatureClips = {"idle", "walk", "run", "attack", "ready", "death"};

class MeshAssetTest : public ::testing::Test, public ContentFixture {};

TEST_F(MeshAssetTest, CharactersAreSkinnedWithinBudgetAndCarryTheirClips) {
    struct Case {
        std::string path;
        // Points at one of the two lists above, which outlive the cases.
        const std::vector<std::string>* clips;
        float minHeight, maxHeight;  // rest pose, model units
    };
    const Case cases[] = {
        {"Models/human", &PlayerClips, 1.8f, 2.4f},   {"Models/zombie", &PlayerClips, 1.8f, 2.4f},
        {"Models/rabbit", &CreatureClips, 0.4f, 1.2f}, {"Models/wolf", &CreatureClips, 0.9f, 1.8f},
        {"Models/boar", &CreatureClips, 0.8f, 1.6f},   {"Models/deer", &CreatureClips, 1.5f, 2.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MeshAssetPtr model = Model(c.path);
        // Fatal, because the lines below dereference the model; a missing one therefore also ends
        // the test for the models after it.
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(model->IsSkinned());
        EXPECT_LE(model->Joints().size(), 32u);
        EXPECT_GE(model->Joints().size(), 8u);
        EXPECT_LE(model->TriangleCount(), 800u);
        // The height comes from the bounds alone: a model reaching from y 0 to y 2.1 is 2.1 tall
        // and passes the human's 1.8 to 2.4.
        const float height = model->BoundsMax().y - model->BoundsMin().y;
        EXPECT_GE(height, c.minHeight);
        EXPECT_LE(height, c.maxHeight);
        EXPECT_NEAR(model->BoundsMin().y, 0.0f, 0.05f) << "stands on its origin";
        for (const std::string& clip : *c.clips) {
            const MeshClip* found = model->FindClip(clip);
            ASSERT_NE(found, nullptr) << clip;
            EXPECT_GT(found->Length, 0.1f) << clip;
        }
        // Every vertex follows a joint of the model with full weight.
        for (const MeshVertex& v : model->Vertices()) {
            // The bound is strict: with 20 joints the valid indices are 0 to 19. The check is
            // fatal so that one bad model doesn't report a failure for vertex after vertex.
            ASSERT_LT(v.Joints[0], model->Joints().size());
            // Skinning sums the joint matrices by weight, so a sum below 1 would pull the vertex
            // towards the origin and a larger one would push it away.
            ASSERT_FLOAT_EQ(v.Weights.x + v.Weights.y + v.Weights.z + v.Weights.w, 1.0f);
        }
    }
}

TEST_F(MeshAssetTest, StaticModelsAreColouredAndUnskinned) {
    const char* paths[] = {"Models/tree", "Models/rock", "Models/insect_nest", "Models/pond", "Models/fruit_bush",
                           "Models/loess_pit", "Models/rabbit_meat", "Models/Effect/tree_stump",
                           "Models/Effect/spear_break", "Models/Props/stone_spear", "Models/Props/berry"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        MeshAssetPtr model = Model(path);
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->IsSkinned());
        EXPECT_GT(model->TriangleCount(), 4u);
        EXPECT_TRUE(model->Clips().empty());
        // Vertex colours carry the look; a model left white would show as a blank shape.
        bool coloured = false;
        // One channel of one vertex below 0.95 is enough; the margin keeps a nearly white model
        // from counting as coloured.
        for (const MeshVertex& v : model->Vertices())
            if (v.Color.r < 0.95f || v.Color.g < 0.95f || v.Color.b < 0.95f) coloured = true;
        EXPECT_TRUE(coloured);
    }
}

// Returns the size of the axis-aligned box around the points and hands its lowest corner back
// through lo. Both corners start at the opposite extremes so that the first point replaces them;
// an empty list would leave those extremes in place and give no usable size.
glm::vec3 Extent(const std::vector<glm::vec3>& points, glm::vec3& lo) {
    lo = glm::vec3(std::numeric_limits<float>::max());
    // lowest() is the most negative float, while min() is the smallest positive normal one and
    // would hide a highest corner below zero.
    glm::vec3 hi(std::numeric_limits<float>::lowest());
    for (const auto& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return hi - lo;
}

TEST_F(MeshAssetTest, SnapshotFollowsThePoseAndTheObject) {
    GameObject& object = GetEngine().GetWorld().CreateGameObject("Body");
    // Position and scale are set and the rotation is left alone, so the expected place of a vertex
    // below needs only a scaling and an offset.
    object.GetTransform().SetPosition({10, 0, 5});
    object.GetTransform().SetLocalScale({1.5f, 1.5f, 1.5f});
    auto& skin = object.AddComponent<SkinnedMeshRenderer>();
    skin.SetMesh("Models/human");
    ASSERT_NE(skin.GetMesh(), nullptr);

    // Rest pose: the bind-pose vertices, placed by the object's transform.
    const auto rest = skin.SnapshotVertices();
    ASSERT_EQ(rest.size(), skin.GetMesh()->Vertices().size());
    // Every 17th vertex is a sample spread over the mesh: 0, 17, 34 and so on.
    for (std::size_t i = 0; i < rest.size(); i += 17) {
        // Scale first, then offset: a vertex at (0.2, 1, 0) must land at (10.3, 1.5, 5).
        const glm::vec3 expected = glm::vec3(10, 0, 5) + 1.5f * skin.GetMesh()->Vertices()[i].Position;
        EXPECT_NEAR(glm::distance(rest[i], expected), 0.0f, 1e-4f) << i;
    }
    glm::vec3 lo;
    const glm::vec3 standing = Extent(rest, lo);
    // The least height allowed for the human in the budget test is 1.8, and 1.5 x 1.8 is 2.7.
    EXPECT_GT(standing.y, 2.7f);  // 1.5 x about two units tall

    // Mid-stride the legs swing apart along the facing (z); at the end of death the body lies flat.
    skin.SetPose("walk", 0.25f);
    const auto stride = skin.SnapshotVertices();
    const glm::vec3 walking = Extent(stride, lo);
    // Compared with the standing depth, not a fixed number, so the thickness of the body itself
    // doesn't count as stride.
    EXPECT_GT(walking.z, standing.z + 0.3f);
    skin.SetPose("death", 10.0f);  // clamped to the clip's end
    // Each call overwrites lo, so the ground check below sees the lying body's lowest corner and
    // not the walking one's.
    const glm::vec3 lying = Extent(skin.SnapshotVertices(), lo);
    EXPECT_LT(lying.y, 1.2f);
    // What was height is now length along z: standing, the body was over 2.7 high, and lying it
    // must be under 1.2 high and over 2 long.
    EXPECT_GT(lying.z, 2.0f);
    EXPECT_GT(lo.y, -0.3f) << "the body lies on the ground, not under it";

    // Moving the object moves the snapshot with it.
    skin.SetPose("walk", 0.25f);
    object.GetTransform().SetPosition({20, 3, 5});
    const auto moved = skin.SnapshotVertices();
    // From (10, 0, 5) to (20, 3, 5) is (10, 3, 0). A pure move shifts every vertex alike, so the
    // first one will do.
    EXPECT_NEAR(glm::distance(moved[0] - stride[0], glm::vec3(10, 3, 0)), 0.0f, 1e-3f);
}

// The model's loading is written once for both renderers: what a template configures loads
// when the object wakes, a model set before that wins, a missing one is logged and leaves none,
// an asset set directly names its path. They stay two types, so the world pass never finds a
// skinned mesh among the static ones (it would draw it twice, the second time unposed).
TEST_F(MeshAssetTest, BothRenderersLoadTheirModelAlikeAndStayDistinctTypes) {
    struct Case {
        const char* type;
        const char* configured;
        const char* other;  // another model of the same kind
    };
    const Case cases[] = {
        {"MeshRenderer", "Models/tree", "Models/rock"},
        {"SkinnedMeshRenderer", "Models/human", "Models/wolf"},
    };
    World& world = GetEngine().GetWorld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const ComponentRegistry::Factory* make = GetEngine().GetComponentTypes().Find(c.type);
        ASSERT_NE(make, nullptr);
        const nlohmann::json settings = {{"mesh", c.configured}};

        GameObject& configured = world.CreateGameObject("Configured");
        configured.SetActive(false);
        auto* renderer = dynamic_cast<MeshRendererBase*>((*make)(configured, settings));
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->MeshPath(), c.configured);
        EXPECT_EQ(renderer->GetMesh(), nullptr) << "loaded when the object wakes";
        configured.SetActive(true);
        ASSERT_NE(renderer->GetMesh(), nullptr);
        EXPECT_EQ(renderer->GetMesh()->Path(), c.configured);

        GameObject& setFirst = world.CreateGameObject("SetFirst");
        setFirst.SetActive(false);
        auto* early = dynamic_cast<MeshRendererBase*>((*make)(setFirst, settings));
        ASSERT_NE(early, nullptr);
        early->SetMesh(c.other);
        setFirst.SetActive(true);
        ASSERT_NE(early->GetMesh(), nullptr);
        EXPECT_EQ(early->GetMesh()->Path(), c.other) << "waking does not load the configured model over it";

        LogCapture log;
        renderer->SetMesh("Models/dragon");
        EXPECT_EQ(renderer->GetMesh(), nullptr);
        EXPECT_EQ(renderer->MeshPath(), "Models/dragon");
        EXPECT_TRUE(log.Contains("mesh: no model at 'Models/dragon'"));
        renderer->SetMesh(Model(c.other));
        EXPECT_EQ(renderer->MeshPath(), c.other);
        renderer->SetMesh(MeshAssetPtr{});
        EXPECT_EQ(renderer->MeshPath(), "");
    }
    const auto statics = world.FindObjectsOfType<MeshRenderer>();
    const auto skinned = world.FindObjectsOfType<SkinnedMeshRenderer>();
    EXPECT_EQ(statics.size(), 2u);
    EXPECT_EQ(skinned.size(), 2u);
    for (const MeshRenderer* renderer : statics) EXPECT_EQ(dynamic_cast<const SkinnedMeshRenderer*>(renderer), nullptr);
}

TEST_F(MeshAssetTest, ASkinnedRendererPosesTheModelItWasLastGiven) {
    GameObject& object = GetEngine().GetWorld().CreateGameObject("Body");
    auto& skin = object.AddComponent<SkinnedMeshRenderer>();
    skin.SetMesh("Models/human");
    skin.SetPose("walk", 0.25f);
    ASSERT_EQ(skin.SkinMatrices().size(), skin.GetMesh()->Joints().size());
    const MeshAssetPtr wolf = Model("Models/wolf");
    ASSERT_NE(wolf, nullptr);
    ASSERT_NE(wolf->Joints().size(), skin.GetMesh()->Joints().size());
    // Same clip and time: only the model changed, and the matrices follow it.
    skin.SetMesh(wolf);
    EXPECT_EQ(skin.SkinMatrices().size(), wolf->Joints().size());
    skin.SetMesh("Models/tree");
    EXPECT_TRUE(skin.SkinMatrices().empty()) << "a static model has no joints to pose";
}

TEST_F(MeshAssetTest, LoopingPoseWrapsAndHeldPoseClamps) {
    GameObject& object = GetEngine().GetWorld().CreateGameObject("Body");
    auto& skin = object.AddComponent<SkinnedMeshRenderer>();
    skin.SetMesh("Models/wolf");
    const float walk = skin.GetMesh()->FindClip("walk")->Length;
    // Two whole rounds drop out of 2.25 and a quarter of the clip is left.
    skin.SetPose("walk", walk * 2.25f, true);
    EXPECT_NEAR(skin.PoseTime(), walk * 0.25f, 1e-4f);
    skin.SetPose("attack", 99.0f, false);
    EXPECT_FLOAT_EQ(skin.PoseTime(), skin.GetMesh()->FindClip("attack")->Length);
    // An unknown clip shows the rest pose.
    skin.SetPose("fly", 0.5f);
    // The mesh works out the rest pose's matrices by itself here, which gives a reference that
    // doesn't pass through the renderer's pose.
    const auto rest = skin.GetMesh()->SkinMatrices(skin.GetMesh()->RestPose());
    ASSERT_EQ(skin.SkinMatrices().size(), rest.size());
    // glm indexes a matrix by column, so [j][k] is column k of joint j and the length of the
    // difference covers four numbers at once.
    for (std::size_t j = 0; j < rest.size(); ++j)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(glm::length(skin.SkinMatrices()[j][k] - rest[j][k]), 0.0f, 1e-5f);
}

TEST_F(MeshAssetTest, ClipLengthsComeFromTheModels) {
    MeshClipLengths lengths(Res());
    struct Case {
        const char* model;
        const char* clip;
        std::optional<float> expected;
    };
    // The three cases without a length miss in different ways: a model without that clip, a name
    // no model is expected under, and a static model with no clips.
    const Case cases[] = {
        {"Models/human", "walk", 1.0f},     {"Models/human", "run", 0.6f},  {"Models/human", "attack", 0.8f},
        {"Models/zombie", "walk", 1.3f},    {"Models/wolf", "ready", 0.8f}, {"Models/rabbit", "death", 1.0f},
        {"Models/human", "ready", std::nullopt},  // a creature's clip
        {"Models/dragon", "walk", std::nullopt},
        {"Models/tree", "idle", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.clip);
        const auto got = lengths.Length(c.model, c.clip);
        // Both must have a value or both lack one; past this line a found length implies an
        // expected one to compare it with.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-5f);
        }
    }
}

TEST_F(MeshAssetTest, TheAnimatorPosesTheSkinAndTheHandPointFollows) {
    GameObject* role = GetEngine().GetWorld().Instantiate("Entity/role");
    ASSERT_NE(role, nullptr);
    role->GetTransform().SetPosition({30, 0, 40});
    GameObject* hand = role->Find("Body/HandPoint");
    ASSERT_NE(hand, nullptr);
    auto* animator = role->GetComponent<Animator>();
    // Body needs no null check of its own, since the path to the hand point has already led
    // through it.
    auto* skin = role->Find("Body")->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(skin, nullptr);
    const double frame = 1.0 / 50;
    // One step runs before anything is read, so the state, the clip and the hand's place are those
    // of a played frame.
    GetEngine().Step(frame);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_EQ(skin->PoseClip(), "idle");
    EXPECT_FLOAT_EQ(animator->ClipLength(), 2.0f) << "the idle clip's length comes from the model";
    const glm::vec3 low = hand->GetTransform().Position();
    // The role stands at x 30 and its body is drawn at 1.5 times the model's size: 30 - 0.45 =
    // 29.55, give or take 0.12.
    EXPECT_NEAR(low.x, 30 - 1.5f * 0.3f, 0.12f);  // the right hand is on the model's -x side
    EXPECT_LT(low.y, 1.5f * 1.1f);
    // Wound up for a blow (0.4 of the attack clip), the hand is above the head.
    animator->SetBool("IsAttack", true);
    // 17 steps of 0.02 s are 0.34 s. With the human's attack clip of 0.8 s, 0.4 of it is reached
    // at 0.32 s.
    for (int i = 0; i < 17; ++i) GetEngine().Step(frame);
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
    EXPECT_EQ(skin->PoseClip(), "attack");
    EXPECT_NEAR(skin->PoseTime(), animator->ClipTime(), 1e-6f);
    EXPECT_GT(hand->GetTransform().Position().y, 1.5f * 2.0f);
    // A manual pose gives way to the animator at the next read.
    skin->SetPose("death", 1.0f);
    // No step lies between setting the pose and this read, so the read itself must bring the
    // animator's clip back.
    EXPECT_EQ(skin->PoseClip(), "attack");

    // In an engine nobody watches the hand stays where it was (only the picture shows it) while
    // the animator plays on; watched again, it is back on the joint from the next frame.
    GetEngine().SetPresented(false);
    // Taken before the role moves. The attack plays on during the next step, so a hand still
    // following its joint would leave this place by more than the shift of 30.
    const glm::vec3 raised = hand->GetTransform().Position();
    role->GetTransform().SetPosition({60, 0, 40});
    GetEngine().Step(frame);
    EXPECT_EQ(animator->CurrentStateName(), "Attack");
    EXPECT_LT(glm::distance(hand->GetTransform().Position(), raised + glm::vec3(30, 0, 0)), 1e-3f)
        << "the hand moved with its object only";
    GetEngine().SetPresented(true);
    GetEngine().Step(frame);
    // Column 3 of the joint's world matrix is its translation, and the conversion to vec3 drops
    // the w.
    EXPECT_LT(glm::distance(hand->GetTransform().Position(), glm::vec3(skin->JointWorldMatrix("Hand.R")[3])), 1e-3f);
}

// The chunks of a glTF binary, to damage one on purpose. (The finding is in nlohmann::json's own
// noexcept destructor, which Glb's implicit one calls.)
struct Glb {  // NOLINT(bugprone-exception-escape)
    nlohmann::json Json;
    std::vector<std::uint8_t> Bin;

    static Glb From(const Bytes& bytes) {
        Glb glb;
        std::uint32_t jsonLength = 0;
        std::memcpy(&jsonLength, bytes.data() + 12, 4);
        glb.Json = nlohmann::json::parse(bytes.begin() + 20, bytes.begin() + 20 + jsonLength);
        const std::size_t binAt = 20 + jsonLength;
        std::uint32_t binLength = 0;
        std::memcpy(&binLength, bytes.data() + binAt, 4);
        glb.Bin.assign(bytes.begin() + static_cast<long>(binAt + 8), bytes.begin() + static_cast<long>(binAt + 8 + binLength));
        return glb;
    }
    Bytes Pack() const {
        std::string text = Json.dump();
        while (text.size() % 4) text.push_back(' ');
        Bytes out;
        auto u32 = [&out](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        for (char c : std::string("glTF")) out.push_back(static_cast<std::uint8_t>(c));
        u32(2);
        u32(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + Bin.size()));
        u32(static_cast<std::uint32_t>(text.size()));
        u32(0x4E4F534A);
        for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
        u32(static_cast<std::uint32_t>(Bin.size()));
        u32(0x004E4942);
        for (std::uint8_t b : Bin) out.push_back(b);
        return out;
    }
};

TEST_F(MeshAssetTest, DamagedFilesAreRefusedNotReadOutOfBounds) {
    auto original = Res().LoadBytes("Models/human");
    ASSERT_NE(original, nullptr);
    ASSERT_TRUE(MeshAsset::Parse(*original, "Models/human").has_value());
    ASSERT_TRUE(MeshAsset::Parse(Glb::From(*original).Pack(), "Models/human").has_value()) << "the repacking itself is sound";

    struct Case {
        const char* what;
        std::function<Bytes()> bytes;
    };
    // Wraps a change into a function that builds the damaged bytes only when the loop below calls
    // it. The change is captured by value because the parameter is gone by then.
    auto mutated = [&](std::function<void(Glb&)> change) {
        return [&, change] {
            // Unpacked anew from the original on each call, so damage from one case never reaches
            // the next.
            Glb glb = Glb::From(*original);
            change(glb);
            return glb.Pack();
        };
    };
    // The wrapping case works by overflow: 2^62 elements of 12 bytes are 3 x 2^64 bytes, which is
    // 0 in 64 bits and would seem to fit into any buffer.
    const Case cases[] = {
        {"empty", [] { return Bytes{}; }},
        {"not glTF", [] { return Bytes(64, 0x41); }},
        {"cut in half", [&] { return Bytes(original->begin(), original->begin() + static_cast<long>(original->size() / 2)); }},
        {"accessor longer than its buffer", mutated([](Glb& g) { g.Json["accessors"][0]["count"] = 10000000; })},
        {"count that would wrap the size arithmetic",
         mutated([](Glb& g) { g.Json["accessors"][0]["count"] = std::uint64_t{1} << 62; })},
        {"stride shorter than an element", mutated([](Glb& g) { g.Json["bufferViews"][0]["byteStride"] = 4; })},
        {"view past the buffer", mutated([](Glb& g) { g.Json["bufferViews"][0]["byteOffset"] = 1u << 30; })},
        {"index past the vertices", mutated([](Glb& g) {
             // Point the joint indices' accessor at the positions: floats read as huge joint numbers.
             g.Json["meshes"][0]["primitives"][0]["attributes"]["JOINTS_0"] =
                 g.Json["meshes"][0]["primitives"][0]["attributes"]["POSITION"];
         })},
        {"node is its own child", mutated([](Glb& g) { g.Json["nodes"][1]["children"] = {1}; })},
        {"skin names a missing node", mutated([](Glb& g) { g.Json["skins"][0]["joints"][0] = 999; })},
        {"animation times go backwards", mutated([](Glb& g) {
             // Follows the sampler's input accessor to its buffer view and so to the key times in
             // the binary chunk. The first time becomes 50 s, so times such as 0, 0.5, 1 turn into
             // 50, 0.5, 1.
             const int input = g.Json["animations"][0]["samplers"][0]["input"];
             const int view = g.Json["accessors"][input]["bufferView"];
             const std::size_t at = g.Json["bufferViews"][view]["byteOffset"];
             const float late = 50.0f;
             std::memcpy(g.Bin.data() + at, &late, 4);
         })},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a reason left by the previous one can't satisfy the check below.
        std::string why;
        EXPECT_FALSE(MeshAsset::Parse(c.bytes(), "Models/bad", &why).has_value()) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }

    // Through the resource store a damaged model is none, with the reason logged.
    const auto dir = std::filesystem::temp_directory_path() / "sw_damaged_models";
    std::filesystem::create_directories(dir / "Models");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the load.
    std::ofstream(dir / "Models" / "broken.glb", std::ios::binary) << "glTF not really";
    Engine other(EngineOptions{.AssetDir = dir});
    RegisterMeshes(other);
    // Must exist before the load, whose message it is there to catch.
    LogCapture log;
    EXPECT_EQ(other.GetResources().Load<MeshAsset>("Models/broken"), nullptr);
    EXPECT_TRUE(log.Contains("model Models/broken does not load"));
    std::filesystem::remove_all(dir);
}

TEST_F(MeshAssetTest, GeneratorIsDeterministic) {
    const auto base = std::filesystem::temp_directory_path() / "sw_meshgen_twice";
    // Files left by an earlier run that stopped halfway would otherwise be counted and compared.
    std::filesystem::remove_all(base);
    for (const char* run : {"a", "b"}) {
        const std::string command = "'" + std::string(MESHGEN_PATH) + "' --out '" + (base / run).string() +
                                    "' --props-from '" + PROP_TABLE_SOURCE + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base / "a")) {
        if (!entry.is_regular_file()) continue;
        ++files;
        // The same relative path under the other run: a/Models/x.glb is paired with
        // b/Models/x.glb.
        const auto twin = base / "b" / std::filesystem::relative(entry.path(), base / "a");
        std::ifstream x(entry.path(), std::ios::binary), y(twin, std::ios::binary);
        const std::string bx((std::istreambuf_iterator<char>(x)), {}), by((std::istreambuf_iterator<char>(y)), {});
        // A missing twin reads as an empty string, so an empty file here would wrongly match it.
        EXPECT_FALSE(bx.empty());
        EXPECT_EQ(bx, by) << entry.path();
    }
    // Without this a generator that wrote nothing would pass, as the loop would have nothing to
    // compare.
    EXPECT_GT(files, 30u);
    std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace sw
