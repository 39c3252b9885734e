/*
 * Turns the bytes of a binary glTF file into a MeshAsset and evaluates its skeleton. Parse builds
 * everything in one pass: node tree, then skeleton, geometry, bounds and clips, where each stage
 * relies on the tables and checks of those before it. At run time data flows from SamplePose or
 * RestPose through JointMatrices and SkinMatrices into Skin, which writes deformed vertices to the
 * caller's vectors. These methods are const and keep no state between calls. RegisterMeshes
 * connects the parser and the components to an engine.
 */
#include "platform/world/MeshAsset.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/world/AnimatorSystem.h"
#include "platform/world/JointFollower.h"
#include "platform/world/MeshClipLengths.h"
#include "platform/world/MeshRenderer.h"
#include "platform/world/SkinnedMeshRenderer.h"

#include <tiny_gltf.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace sw {

namespace {

// Reads the elements of an accessor as floats (normalized integers scaled to [0, 1]), `width`
// components each. False when the accessor does not fit its buffer: the file is refused
// rather than read out of bounds.
bool ReadFloats(const tinygltf::Model& model, int accessorIndex, int width, std::vector<float>& out) {
    // On success `out` holds count * width floats. An accessor may have more components than
    // `width`, and the extra ones are skipped: a four-component accessor read with width 3 yields
    // the first three of each element. On failure the contents of `out` are not to be used.
    if (accessorIndex < 0 || accessorIndex >= static_cast<int>(model.accessors.size())) return false;
    const auto& accessor = model.accessors[accessorIndex];
    const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
    const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor.componentType));
    if (components <= 0 || componentSize <= 0 || components < width) return false;
    // Counts are checked against the bytes that really exist before anything is allocated, so a
    // hostile count can neither wrap the arithmetic nor ask for a huge buffer.
    constexpr std::size_t MaxElements = std::size_t{1} << 24;
    if (accessor.count > MaxElements) return false;
    if (accessor.bufferView < 0) {  // all zeros by the format's rule
        out.assign(accessor.count * static_cast<std::size_t>(width), 0.0f);
        return true;
    }
    if (accessor.bufferView >= static_cast<int>(model.bufferViews.size())) return false;
    const auto& view = model.bufferViews[accessor.bufferView];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) return false;
    const auto& buffer = model.buffers[view.buffer].data;
    const std::size_t element = static_cast<std::size_t>(components) * componentSize;
    // A byteStride of zero means tightly packed elements in glTF, so the stride falls back to the
    // element size.
    const std::size_t stride = view.byteStride ? view.byteStride : element;
    // The order of these tests matters. byteOffset is compared with the buffer size before it is
    // subtracted from it, because the unsigned subtraction would otherwise wrap to a huge number.
    if (stride < element || view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset ||
        accessor.byteOffset > view.byteLength)
        return false;
    const std::size_t start = view.byteOffset + accessor.byteOffset;
    const std::size_t room = view.byteLength - accessor.byteOffset;  // bytes of the view from the accessor on
    // The last element needs only its own bytes, not a whole stride. With element 12, stride 16
    // and room 156, (156 - 12) / 16 = 9, so ten elements fit and the tenth ends exactly at 9 * 16
    // + 12 = 156. Dividing instead of multiplying keeps the test free of overflow.
    if (accessor.count > 0 && (room < element || (accessor.count - 1) > (room - element) / stride)) return false;
    out.assign(accessor.count * static_cast<std::size_t>(width), 0.0f);
    for (std::size_t i = 0; i < accessor.count; ++i) {
        const unsigned char* base = buffer.data() + start + stride * i;
        for (int c = 0; c < width; ++c) {
            const unsigned char* p = base + static_cast<std::size_t>(c) * componentSize;
            float value = 0.0f;
            switch (accessor.componentType) {
            // memcpy is used for multi-byte components because the offsets come from the file and
            // need not be aligned for the type.
            case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&value, p, 4); break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: value = *p; if (accessor.normalized) value /= 255.0f; break;
            // Signed types have one more negative step than positive ones: -128 / 127 is about
            // -1.008, so the result is clamped to -1.
            case TINYGLTF_COMPONENT_TYPE_BYTE: value = static_cast<float>(static_cast<signed char>(*p)); if (accessor.normalized) value = std::max(value / 127.0f, -1.0f); break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                value = v;
                if (accessor.normalized) value /= 65535.0f;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t v;
                std::memcpy(&v, p, 2);
                value = v;
                if (accessor.normalized) value = std::max(value / 32767.0f, -1.0f);
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t v;
                std::memcpy(&v, p, 4);
                value = static_cast<float>(v);
                break;
            }
            default: return false;
            }
            out[i * width + c] = value;
        }
    }
    return true;
}

// The local transform of a node. A full 16-element matrix wins over separate parts and is copied
// as it stands, since glTF and glm both store columns first. Otherwise the parts multiply as
// translation * rotation * scale, so scale acts on a point first, and an absent part counts as
// identity.
glm::mat4 LocalMatrix(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
        glm::mat4 m(1.0f);
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(node.matrix[i]);
        return m;
    }
    glm::mat4 m(1.0f);
    if (node.translation.size() == 3)
        m = glm::translate(m, glm::vec3(node.translation[0], node.translation[1], node.translation[2]));
    if (node.rotation.size() == 4) {
        // glTF stores x, y, z, w; glm's constructor takes w first.
        glm::quat q(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                    static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]));
        m *= glm::mat4_cast(q);
    }
    if (node.scale.size() == 3) m = glm::scale(m, glm::vec3(node.scale[0], node.scale[1], node.scale[2]));
    return m;
}

// Uses the same translation * rotation * scale order as LocalMatrix, so a joint in its rest pose
// lands where its node's parts put it.
glm::mat4 Compose(const JointPose& pose) {
    return glm::scale(glm::translate(glm::mat4(1.0f), pose.Translation) * glm::mat4_cast(pose.Rotation), pose.Scale);
}

}  // namespace

// Any failure leaves through `fail`, which stores the reason if the caller asked for one, so a
// half-built asset is never returned. `path` is only recorded in the asset; nothing is read from
// it here.
std::optional<MeshAsset> MeshAsset::Parse(const Bytes& bytes, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<MeshAsset> {
        if (error) *error = why;
        return std::nullopt;
    };
    // The loader takes the length as an unsigned int, so a larger size would be cut short by the
    // cast below.
    if (bytes.empty() || bytes.size() > std::numeric_limits<unsigned int>::max()) return fail("empty or oversized file");
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    if (!loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned int>(bytes.size())))
        return fail(err.empty() ? "not a glTF binary" : err);

    const std::size_t nodeCount = model.nodes.size();
    std::vector<int> parentOf(nodeCount, -1);
    for (std::size_t n = 0; n < nodeCount; ++n)
        for (int child : model.nodes[n].children) {
            // A node already claimed by a parent is refused, which gives each node at most one.
            // This alone does not exclude loops: nodes 0 and 1 naming each other as children pass
            // here and are caught by the walk below.
            if (child < 0 || static_cast<std::size_t>(child) >= nodeCount || parentOf[child] != -1)
                return fail("node tree is not a tree");
            parentOf[child] = static_cast<int>(n);
        }
    // World matrices by walking up; the depth is bounded by the node count, so a cycle is caught.
    std::vector<glm::mat4> world(nodeCount);
    for (std::size_t n = 0; n < nodeCount; ++n) {
        glm::mat4 m = LocalMatrix(model.nodes[n]);
        int up = parentOf[n];
        for (std::size_t steps = 0; up >= 0; ++steps, up = parentOf[up]) {
            if (steps > nodeCount) return fail("node tree has a cycle");
            // Ancestors are multiplied on the left, nearest first, giving root * ... * parent *
            // node.
            m = LocalMatrix(model.nodes[up]) * m;
        }
        world[n] = m;
    }

    MeshAsset asset;
    asset.path = path;

    // The skin of the first skinned node, if any; its joints become the skeleton.
    int skinnedNode = -1;
    for (std::size_t n = 0; n < nodeCount; ++n)
        if (model.nodes[n].mesh >= 0 && model.nodes[n].skin >= 0) {
            skinnedNode = static_cast<int>(n);
            break;
        }
    // Maps a node index to its joint index, -1 for nodes that are not joints. It stays all -1 on a
    // model without a skin, and the clip stage uses it to drop channels for other nodes.
    std::vector<int> jointOfNode(nodeCount, -1);
    if (skinnedNode >= 0) {
        const int skinIndex = model.nodes[skinnedNode].skin;
        if (skinIndex >= static_cast<int>(model.skins.size())) return fail("skin index out of range");
        const auto& skin = model.skins[skinIndex];
        if (skin.joints.empty()) return fail("skin without joints");
        // 255 joints are accepted, 256 are refused.
        if (skin.joints.size() > 255) return fail("too many joints");
        std::vector<float> ibm;
        if (skin.inverseBindMatrices >= 0) {
            // More matrices than joints are tolerated, fewer are not. When the skin names no
            // matrices at all, `ibm` stays empty and each joint keeps the identity default.
            if (!ReadFloats(model, skin.inverseBindMatrices, 16, ibm) || ibm.size() < skin.joints.size() * 16)
                return fail("bad inverse bind matrices");
        }
        // The map must be complete before the next loop looks up parents, because a joint may be
        // listed ahead of its parent. A node listed twice is refused, as it could not map to two
        // joints.
        for (std::size_t j = 0; j < skin.joints.size(); ++j) {
            const int node = skin.joints[j];
            if (node < 0 || static_cast<std::size_t>(node) >= nodeCount || jointOfNode[node] != -1)
                return fail("bad joint list");
            jointOfNode[node] = static_cast<int>(j);
        }
        for (std::size_t j = 0; j < skin.joints.size(); ++j) {
            const auto& node = model.nodes[skin.joints[j]];
            MeshJoint joint;
            joint.Name = node.name;
            if (node.translation.size() == 3)
                joint.Translation = glm::vec3(node.translation[0], node.translation[1], node.translation[2]);
            if (node.rotation.size() == 4)
                joint.Rotation = glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                           static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]));
            if (node.scale.size() == 3) joint.Scale = glm::vec3(node.scale[0], node.scale[1], node.scale[2]);
            const int parentNode = parentOf[skin.joints[j]];
            // Only the direct parent node is looked at. A joint whose parent node is not itself a
            // joint becomes a root here, even if a joint sits higher up, and gets its placement
            // from jointBase.
            joint.Parent = parentNode >= 0 ? jointOfNode[parentNode] : -1;
            if (!ibm.empty())
                for (int k = 0; k < 16; ++k) glm::value_ptr(joint.InverseBind)[k] = ibm[j * 16 + k];
            asset.joints.push_back(std::move(joint));
        }
        // A root joint under non-joint nodes keeps their placement.
        asset.jointBase.assign(asset.joints.size(), glm::mat4(1.0f));
        for (std::size_t j = 0; j < skin.joints.size(); ++j)
            if (asset.joints[j].Parent < 0 && parentOf[skin.joints[j]] >= 0)
                asset.jointBase[j] = world[parentOf[skin.joints[j]]];
    }

    // Geometry: every mesh node's triangles. Static nodes are baked into model space; the skinned
    // node's vertices stay in bind space. Other skinned nodes are not supported and left out.
    for (std::size_t n = 0; n < nodeCount; ++n) {
        const auto& node = model.nodes[n];
        if (node.mesh < 0) continue;
        if (node.mesh >= static_cast<int>(model.meshes.size())) return fail("mesh index out of range");
        const bool skinned = node.skin >= 0;
        if (skinned && static_cast<int>(n) != skinnedNode) continue;
        // A skinned vertex is placed by its joints at run time, and glTF ignores the transform of
        // the skinned mesh's own node, so nothing is baked in here.
        const glm::mat4 place = skinned ? glm::mat4(1.0f) : world[n];
        // Normals need the inverse transpose to stay perpendicular under uneven scale. With scale
        // (2, 1, 1) the tangent (1, -1, 0) becomes (2, -1, 0) and the normal (1, 1, 0) becomes
        // (0.5, 1, 0): their dot product is still 0.
        const glm::mat3 turn = glm::transpose(glm::inverse(glm::mat3(place)));
        for (const auto& primitive : model.meshes[node.mesh].primitives) {
            // Lines, points, strips and fans are skipped without failing the file. A mode of -1 is
            // treated as plain triangles.
            if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1) continue;
            auto attribute = [&](const char* name) {
                auto it = primitive.attributes.find(name);
                return it == primitive.attributes.end() ? -1 : it->second;
            };
            const int positionAccessor = attribute("POSITION");
            std::vector<float> positions, normals, colors, joints, weights;
            if (!ReadFloats(model, positionAccessor, 3, positions)) return fail("bad POSITION");
            const std::size_t count = positions.size() / 3;
            // A missing attribute succeeds and leaves `out` empty, which the vertex loop reads as
            // "use the default". One that is present must have exactly one element per position,
            // so the loop can index it without further checks.
            auto optional = [&](const char* name, int width, std::vector<float>& out) {
                const int a = attribute(name);
                if (a < 0) return true;
                return ReadFloats(model, a, width, out) && out.size() == count * width;
            };
            const int colorAccessor = attribute("COLOR_0");
            const int colorWidth = colorAccessor >= 0 && model.accessors[colorAccessor].type == TINYGLTF_TYPE_VEC3 ? 3 : 4;
            if (!optional("NORMAL", 3, normals) || !optional("COLOR_0", colorWidth, colors) ||
                !optional("JOINTS_0", 4, joints) || !optional("WEIGHTS_0", 4, weights))
                return fail("bad vertex attribute");
            // Indices in the file count from the start of their own primitive, while the asset has
            // one shared vertex list. With 100 vertices already stored, local index 2 becomes 102.
            const std::size_t first = asset.vertices.size();
            for (std::size_t v = 0; v < count; ++v) {
                MeshVertex vertex;
                vertex.Position = glm::vec3(place * glm::vec4(positions[v * 3], positions[v * 3 + 1], positions[v * 3 + 2], 1.0f));
                if (!normals.empty())
                    vertex.Normal = glm::normalize(turn * glm::vec3(normals[v * 3], normals[v * 3 + 1], normals[v * 3 + 2]));
                // Three-component colours get an alpha of 1.
                if (!colors.empty())
                    vertex.Color = glm::vec4(colors[v * colorWidth], colors[v * colorWidth + 1], colors[v * colorWidth + 2],
                                             colorWidth == 4 ? colors[v * colorWidth + 3] : 1.0f);
                if (skinned && !joints.empty() && !weights.empty()) {
                    for (int k = 0; k < 4; ++k) {
                        const float j = joints[v * 4 + k];
                        // All four slots are checked, even those with zero weight, so a stored
                        // joint index is valid for the skeleton. The test also precedes the
                        // narrowing to 16 bits.
                        if (j < 0 || j >= static_cast<float>(asset.joints.size())) return fail("joint index out of range");
                        vertex.Joints[k] = static_cast<std::uint16_t>(j);
                        vertex.Weights[k] = weights[v * 4 + k];
                    }
                }
                asset.vertices.push_back(vertex);
            }
            if (primitive.indices >= 0) {
                std::vector<float> idx;
                if (!ReadFloats(model, primitive.indices, 1, idx)) return fail("bad indices");
                for (float i : idx) {
                    // Going through float loses nothing here: ReadFloats allows at most 2^24
                    // elements, so a usable index is below 2^24 and a float holds it exactly. A
                    // larger value fails this test even after rounding.
                    if (i < 0 || i >= static_cast<float>(count)) return fail("index out of range");
                    asset.indices.push_back(static_cast<std::uint32_t>(first + static_cast<std::size_t>(i)));
                }
            } else {
                // Without an index list the vertices form triangles in the order they are stored.
                for (std::size_t v = 0; v < count; ++v) asset.indices.push_back(static_cast<std::uint32_t>(first + v));
            }
        }
    }
    if (asset.vertices.empty()) return fail("no triangles");
    // Trims the list to whole triangles: 7 indices become 6.
    asset.indices.resize(asset.indices.size() / 3 * 3);

    // The box starts inverted so that the first vertex sets both corners. The check for an empty
    // vertex list above is what keeps it from staying that way.
    asset.boundsMin = glm::vec3(std::numeric_limits<float>::max());
    asset.boundsMax = glm::vec3(std::numeric_limits<float>::lowest());
    for (const auto& v : asset.vertices) {
        asset.boundsMin = glm::min(asset.boundsMin, v.Position);
        asset.boundsMax = glm::max(asset.boundsMax, v.Position);
    }

    // Clips: channels that move joints of the skeleton.
    for (const auto& animation : model.animations) {
        // A clip is kept even if none of its channels moves a joint. It then has no channels and a
        // length of 0, and FindClip still finds it.
        MeshClip clip;
        clip.Name = animation.name;
        for (const auto& channel : animation.channels) {
            if (channel.target_node < 0 || static_cast<std::size_t>(channel.target_node) >= nodeCount) continue;
            const int joint = jointOfNode[channel.target_node];
            // This comes before the sampler checks, so a broken sampler on a node outside the
            // skeleton does not refuse the file.
            if (joint < 0) continue;
            if (channel.sampler < 0 || channel.sampler >= static_cast<int>(animation.samplers.size()))
                return fail("bad animation sampler");
            const auto& sampler = animation.samplers[channel.sampler];
            ClipChannel out;
            out.Joint = joint;
            if (channel.target_path == "translation") out.Path = EClipPath::Translation;
            else if (channel.target_path == "rotation") out.Path = EClipPath::Rotation;
            else if (channel.target_path == "scale") out.Path = EClipPath::Scale;
            else continue;  // morph weights: not used by our models
            // Whatever is not STEP is later blended between keys. That includes cubic splines,
            // whose key values are kept while their tangents are dropped.
            out.Step = sampler.interpolation == "STEP";
            const bool cubic = sampler.interpolation == "CUBICSPLINE";
            const int width = out.Path == EClipPath::Rotation ? 4 : 3;
            std::vector<float> values;
            if (!ReadFloats(model, sampler.input, 1, out.Times) || !ReadFloats(model, sampler.output, width, values))
                return fail("bad animation data");
            const std::size_t keys = out.Times.size();
            // A cubic spline key holds in-tangent, value, out-tangent: the value is the middle one.
            const std::size_t perKey = cubic ? 3 : 1;
            // SamplePose takes the first and last key of a channel without checking, so it depends
            // on this refusal of empty channels and on there being one value per time.
            if (keys == 0 || values.size() != keys * perKey * width) return fail("animation keys do not match");
            // SamplePose finds its keys by binary search, which needs sorted times. Equal
            // neighbours are allowed.
            if (!std::is_sorted(out.Times.begin(), out.Times.end())) return fail("animation times not ascending");
            for (std::size_t k = 0; k < keys; ++k) {
                // For a cubic rotation each key takes 3 * 4 floats. The value of key 1 therefore
                // starts at (1 * 3 + 1) * 4 = 16, after the 12 floats of key 0 and the 4 of its
                // own in-tangent.
                const float* p = &values[(k * perKey + (cubic ? 1 : 0)) * width];
                out.Values.emplace_back(p[0], p[1], p[2], width == 4 ? p[3] : 0.0f);
            }
            clip.Length = std::max(clip.Length, out.Times.back());
            clip.Channels.push_back(std::move(out));
        }
        asset.clips.push_back(std::move(clip));
    }
    return asset;
}

// Compares names exactly, one joint after another; if several share a name, the first in skin
// order wins.
int MeshAsset::FindJoint(std::string_view name) const {
    for (std::size_t j = 0; j < joints.size(); ++j)
        if (joints[j].Name == name) return static_cast<int>(j);
    return -1;
}

// The pointer refers into this asset's own clip list, so the caller must keep the asset alive
// while using it. Among clips of the same name the first is returned.
const MeshClip* MeshAsset::FindClip(std::string_view name) const {
    for (const auto& clip : clips)
        if (clip.Name == name) return &clip;
    return nullptr;
}

std::vector<JointPose> MeshAsset::RestPose() const {
    std::vector<JointPose> pose(joints.size());
    for (std::size_t j = 0; j < joints.size(); ++j)
        pose[j] = JointPose{joints[j].Translation, joints[j].Rotation, joints[j].Scale};
    return pose;
}

// Starts from the rest pose and overwrites only what a channel drives, so a joint with just a
// rotation channel keeps its rest translation and scale. If two channels drive the same part of a
// joint, the later one wins.
std::vector<JointPose> MeshAsset::SamplePose(const MeshClip& clip, float time) const {
    std::vector<JointPose> pose = RestPose();
    for (const auto& channel : clip.Channels) {
        if (channel.Joint < 0 || static_cast<std::size_t>(channel.Joint) >= pose.size()) continue;
        const auto& t = channel.Times;
        // With `a` and `b` both on the first key, any time up to that key holds its value and
        // needs no branch of its own.
        glm::vec4 a = channel.Values.front(), b = a;
        float f = 0.0f;
        if (time >= t.back()) {
            a = b = channel.Values.back();
        } else if (time > t.front()) {
            // upper_bound gives the first key after `time`, and the two tests above guarantee that
            // it exists and has a predecessor. With keys at 0, 0.5 and 1, time 0.75 gives k = 2
            // and f = (0.75 - 0.5) / 0.5 = 0.5.
            const std::size_t k = static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), time) - t.begin());
            a = channel.Values[k - 1];
            b = channel.Values[k];
            const float span = t[k] - t[k - 1];
            // A step channel keeps f at 0 and so holds the earlier key until the next one is
            // reached.
            f = channel.Step || span <= 0.0f ? 0.0f : (time - t[k - 1]) / span;
        }
        JointPose& joint = pose[channel.Joint];
        switch (channel.Path) {
        case EClipPath::Translation: joint.Translation = glm::mix(glm::vec3(a), glm::vec3(b), f); break;
        case EClipPath::Scale: joint.Scale = glm::mix(glm::vec3(a), glm::vec3(b), f); break;
        case EClipPath::Rotation:
            // Keys are stored as x, y, z, w while glm's constructor takes w first. The result is
            // normalized because keys read from a file need not be of exact unit length.
            joint.Rotation = glm::normalize(glm::slerp(glm::quat(a.w, a.x, a.y, a.z), glm::quat(b.w, b.x, b.y, b.z), f));
            break;
        }
    }
    return pose;
}

// Each joint's matrix is its parent's matrix times its own local one. `pose` may be shorter than
// the skeleton; joints beyond its end use their rest values.
std::vector<glm::mat4> MeshAsset::JointMatrices(const std::vector<JointPose>& pose) const {
    std::vector<glm::mat4> out(joints.size(), glm::mat4(1.0f));
    std::vector<char> done(joints.size(), 0);
    // Parents may come after their children in a file, so resolve each chain upwards.
    std::function<const glm::mat4&(std::size_t, std::size_t)> resolve = [&](std::size_t j, std::size_t depth) -> const glm::mat4& {
        // A finished joint is reused, so each is computed once however many children ask for it.
        // Returning a reference into `out` is valid because that vector is not resized during the
        // walk.
        if (done[j]) return out[j];
        const glm::mat4 local = j < pose.size() ? Compose(pose[j]) : Compose(JointPose{joints[j].Translation, joints[j].Rotation, joints[j].Scale});
        const int parent = joints[j].Parent;
        // The depth limit bounds the recursion by the number of joints. A root starts from
        // jointBase instead of a parent matrix.
        if (parent >= 0 && depth < joints.size()) out[j] = resolve(static_cast<std::size_t>(parent), depth + 1) * local;
        else out[j] = (j < jointBase.size() ? jointBase[j] : glm::mat4(1.0f)) * local;
        done[j] = 1;
        return out[j];
    };
    for (std::size_t j = 0; j < joints.size(); ++j) resolve(j, 0);
    return out;
}

std::vector<glm::mat4> MeshAsset::SkinMatrices(const std::vector<JointPose>& pose) const {
    std::vector<glm::mat4> m = JointMatrices(pose);
    // The inverse bind matrix acts first, taking a bind-pose vertex into the joint's space; the
    // joint matrix then carries it to the posed place.
    for (std::size_t j = 0; j < m.size(); ++j) m[j] = m[j] * joints[j].InverseBind;
    return m;
}

// Resizes the output vectors to the vertex count, so they line up with Vertices() and can be
// reused from call to call. `skin` is expected in joint order, as SkinMatrices returns it.
void MeshAsset::Skin(const std::vector<glm::mat4>& skin, std::vector<glm::vec3>& positions,
                     std::vector<glm::vec3>* normals) const {
    positions.resize(vertices.size());
    if (normals) normals->resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const MeshVertex& v = vertices[i];
        const float total = v.Weights.x + v.Weights.y + v.Weights.z + v.Weights.w;
        // Vertices without weights, as on static models, are copied unchanged; this also avoids
        // dividing by zero below.
        if (skin.empty() || total <= 0.0f) {
            positions[i] = v.Position;
            if (normals) (*normals)[i] = v.Normal;
            continue;
        }
        glm::mat4 m(0.0f);
        // Dividing by the total means weights need not add up to 1: 0.5, 0.5, 0.5 and 0 total 1.5
        // and count as a third each.
        for (int k = 0; k < 4; ++k)
            if (v.Weights[k] > 0.0f && v.Joints[k] < skin.size()) m += skin[v.Joints[k]] * (v.Weights[k] / total);
        positions[i] = glm::vec3(m * glm::vec4(v.Position, 1.0f));
        if (normals) {
            // Only the 3x3 part is used, as a translation must not affect a direction. Blending
            // and scale change the length, hence the renormalizing; a normal that collapses to
            // zero falls back to the bind-pose one.
            const glm::vec3 n = glm::mat3(m) * v.Normal;
            const float len = glm::length(n);
            (*normals)[i] = len > 0.0f ? n / len : v.Normal;
        }
    }
}

void RegisterMeshes(Engine& engine) {
    // Makes a repeated call for the same engine do nothing, with the first type name standing for
    // the whole set.
    if (engine.GetComponentTypes().Has("MeshRenderer")) return;
    engine.RegisterComponentType<MeshRenderer>("MeshRenderer");
    engine.RegisterComponentType<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    engine.RegisterComponentType<JointFollower>("JointFollower");
    engine.GetResources().RegisterKind<MeshAsset>(
        {".glb"}, [](const Bytes& bytes, const std::string& path) -> std::shared_ptr<const MeshAsset> {
            std::string why;
            auto asset = MeshAsset::Parse(bytes, path, &why);
            if (!asset) {
                Log::Error("model " + path + " does not load: " + why);
                return nullptr;
            }
            return std::make_shared<const MeshAsset>(std::move(*asset));
        });
    // Animators learn their clips' lengths from the models.
    AnimatorSystem& animators = AnimatorSystem::Of(engine);
    // The provider keeps a reference to the engine's resources, not a copy, so it must not be used
    // after they are gone.
    if (!animators.GetClipLengths())
        animators.SetClipLengths(std::make_shared<MeshClipLengths>(engine.GetResources()));
}

}  // namespace sw
