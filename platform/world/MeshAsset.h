// A model read from a glTF 2.0 binary (".glb", through tinygltf): one vertex list with its
// triangles, and for skinned models the skeleton (joints with their rest pose and inverse bind
// matrices) and the animation clips. The resource kind MeshAsset loads "Models/..." paths.
//
// Static models keep every mesh node baked into model space. A skinned model's vertices stay in
// the space of its skinned node (the bind pose) and each carries up to four joints and weights.
// Clips animate joint translation, rotation (glTF quaternions are x, y, z, w in the file) and
// scale with linear (rotations: spherical) interpolation; steps are honoured.
#pragma once

#include "platform/core/Resources.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

class Engine;

struct MeshVertex {
    glm::vec3 Position{0.0f};
    glm::vec3 Normal{0.0f, 1.0f, 0.0f};
    glm::vec4 Color{1.0f};
    std::array<std::uint16_t, 4> Joints{0, 0, 0, 0};
    glm::vec4 Weights{0.0f};  // all zero on static models
};

struct MeshJoint {
    std::string Name;
    int Parent = -1;  // index into Joints, -1 for a root
    glm::vec3 Translation{0.0f};
    glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 Scale{1.0f};
    glm::mat4 InverseBind{1.0f};
};

// One joint's local pose; a full pose has one per joint, in joint order.
struct JointPose {
    glm::vec3 Translation{0.0f};
    glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 Scale{1.0f};
};

enum class EClipPath { Translation, Rotation, Scale };

struct ClipChannel {
    int Joint = 0;
    EClipPath Path = EClipPath::Rotation;
    bool Step = false;
    std::vector<float> Times;        // ascending seconds
    std::vector<glm::vec4> Values;   // xyz for translation/scale, a quaternion (x, y, z, w) for rotation
};

struct MeshClip {
    std::string Name;
    float Length = 0.0f;  // the last key time of any channel, seconds
    std::vector<ClipChannel> Channels;
};

class MeshAsset {
public:
    // Reads a .glb; none (with the reason in `error`) when the bytes are not a usable model.
    static std::optional<MeshAsset> Parse(const Bytes& bytes, const std::string& path, std::string* error = nullptr);

    const std::string& Path() const { return path; }
    const std::vector<MeshVertex>& Vertices() const { return vertices; }
    const std::vector<std::uint32_t>& Indices() const { return indices; }
    std::size_t TriangleCount() const { return indices.size() / 3; }
    bool IsSkinned() const { return !joints.empty(); }
    const std::vector<MeshJoint>& Joints() const { return joints; }
    int FindJoint(std::string_view name) const;
    const std::vector<MeshClip>& Clips() const { return clips; }
    const MeshClip* FindClip(std::string_view name) const;
    // Model-space box around the bind-pose vertices.
    glm::vec3 BoundsMin() const { return boundsMin; }
    glm::vec3 BoundsMax() const { return boundsMax; }

    // The rest pose of every joint.
    std::vector<JointPose> RestPose() const;
    // The pose of `clip` at `time` seconds (clamped to the clip; looping is the caller's).
    // Joints the clip does not animate keep their rest values.
    std::vector<JointPose> SamplePose(const MeshClip& clip, float time) const;
    // Model-space matrix of every joint for a pose.
    std::vector<glm::mat4> JointMatrices(const std::vector<JointPose>& pose) const;
    // The skinning matrices (joint matrix x inverse bind) for a pose.
    std::vector<glm::mat4> SkinMatrices(const std::vector<JointPose>& pose) const;
    // CPU skinning of every vertex with the given skinning matrices, in model space.
    void Skin(const std::vector<glm::mat4>& skin, std::vector<glm::vec3>& positions,
              std::vector<glm::vec3>* normals = nullptr) const;

private:
    std::string path;
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<MeshJoint> joints;
    std::vector<MeshClip> clips;
    std::vector<glm::mat4> jointBase;  // placement of a root joint's non-joint ancestors
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
};

using MeshAssetPtr = std::shared_ptr<const MeshAsset>;

// Registers the ".glb" kind (Resources::Load<MeshAsset>) and the "MeshRenderer",
// "SkinnedMeshRenderer" and "JointFollower" component types, and gives the engine's animators
// their clip lengths from the models (MeshClipLengths) unless another provider is installed.
void RegisterMeshes(Engine& engine);

}  // namespace sw
