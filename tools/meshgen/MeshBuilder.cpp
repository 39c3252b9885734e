/*
 * Collects triangles, joints and clips in memory and turns them into one glTF binary on request.
 * Every shape ends up in Triangle, which fills four parallel vertex arrays, so entry i of each
 * describes the same corner. Joints have to be added parent first and before the clips, because
 * Clip sizes its tracks by the joints present and Write later indexes those tracks by joint. Write
 * changes nothing in the builder: it copies the arrays into a tinygltf model through AddAccessor,
 * which packs all data into a single buffer, and then saves that model.
 */
#include "tools/meshgen/MeshBuilder.h"

#include <tiny_gltf.h>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>
#include <cstring>
#include <limits>

namespace meshgen {

// Splits 0xRRGGBB into channels from 0 to 1, so 0x8b6a45 gives 139/255, 106/255 and 69/255, about
// 0.55, 0.42 and 0.27. Bits above the lowest 24 are masked off, which is why alpha is a separate
// argument.
Color Rgb(int hex, float alpha) {
    return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, alpha};
}

glm::quat Euler(float x, float y, float z) {
    const glm::quat qx = glm::angleAxis(glm::radians(x), glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(glm::radians(y), glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(glm::radians(z), glm::vec3(0, 0, 1));
    // A quaternion product acts from right to left, so the Z turn comes first. Euler(90, 0, 0)
    // takes +Y to +Z and Euler(0, 0, -90) takes +Y to +X, the two turns that lay a Prism on its
    // side.
    return qy * qx * qz;
}

// The parent must already be in the list, since its World is read here; a negative parent makes a
// root. Adding translations is enough for World because the rest pose has no rotations: a child at
// (0, 0.5, 0) under a joint at (0, 1, 0) lands at (0, 1.5, 0).
int MeshBuilder::Joint(const std::string& name, int parent, glm::vec3 translation) {
    const glm::vec3 world = parent >= 0 ? joints[parent].World + translation : translation;
    joints.push_back({name, parent, translation, world});
    return static_cast<int>(joints.size()) - 1;
}

// The corners run counter-clockwise seen from outside, so the cross product points outward.
// Corners are not shared between triangles: each one stores the face's own normal and colour,
// which is what gives the flat shading.
void MeshBuilder::Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, Color color, int joint) {
    glm::vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // A triangle without area has no direction, and dividing by its zero length would put NaN into
    // the file, so it gets +Y instead.
    n = len > 0 ? n / len : glm::vec3(0, 1, 0);
    for (const glm::vec3& p : {a, b, c}) {
        positions.push_back(p);
        normals.push_back(n);
        colors.push_back(color);
        vertexJoints.push_back(joint);
    }
}

// The bits of a corner's index choose its signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
// (binary 101) is therefore +x, -y, +z, and the face table below depends on that numbering. A box
// costs 12 triangles.
void MeshBuilder::Box(glm::vec3 center, glm::vec3 size, Color color, int joint, glm::quat rotation) {
    const glm::vec3 h = size * 0.5f;
    glm::vec3 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = center + rotation * glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    // Each face as two counter-clockwise triangles seen from outside.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        Triangle(c[f[0]], c[f[1]], c[f[2]], color, joint);
        Triangle(c[f[0]], c[f[2]], c[f[3]], color, joint);
    }
}

// Walks round the axis, and for each side adds the wall, a slice of the top cap and a slice of the
// bottom cap. A prism takes 4 triangles per side and a cone 2, so 6 sides cost 24 or 12. The first
// corner lies towards +Z before the rotation.
void MeshBuilder::Prism(glm::vec3 base, float bottomRadius, float topRadius, float height, int sides, Color color,
                        int joint, glm::quat rotation) {
    const glm::vec3 top = base + rotation * glm::vec3(0, height, 0);
    for (int i = 0; i < sides; ++i) {
        const float a0 = glm::two_pi<float>() * i / sides, a1 = glm::two_pi<float>() * (i + 1) / sides;
        const glm::vec3 d0(std::sin(a0), 0, std::cos(a0)), d1(std::sin(a1), 0, std::cos(a1));
        const glm::vec3 b0 = base + rotation * (d0 * bottomRadius), b1 = base + rotation * (d1 * bottomRadius);
        const glm::vec3 t0 = top + rotation * (d0 * topRadius), t1 = top + rotation * (d1 * topRadius);
        Triangle(b0, b1, t1, color, joint);
        // With a top radius of 0, t0 and t1 both fall on the tip, so the second wall triangle and
        // the top cap would have no area.
        if (topRadius > 0) Triangle(b0, t1, t0, color, joint);
        if (topRadius > 0) Triangle(top, t0, t1, color, joint);
        Triangle(base, b1, b0, color, joint);
    }
}

void MeshBuilder::Ball(glm::vec3 center, glm::vec3 radii, Color color, int joint, float jitter, unsigned seed) {
    // Latitude-longitude ball, 8 around and 5 rings: 64 faces, round enough from above.
    constexpr int around = 8, rings = 5;
    // Gives a grid point its radius factor, between 1 - jitter and 1 + jitter: a jitter of 0.2
    // gives 0.8 to 1.2. The factor depends on the seed, ring and step alone, so neighbouring faces
    // agree on the corners they share. Both poles stay at 1 because all steps meet there, and step
    // % around gives step 8 the factor of step 0, which closes the seam.
    auto bump = [&](int ring, int step) {
        if (jitter <= 0 || ring == 0 || ring == rings) return 1.0f;
        unsigned h = seed * 2654435761u ^ static_cast<unsigned>(ring * 73856093) ^ static_cast<unsigned>((step % around) * 19349663);
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return 1.0f - jitter + 2.0f * jitter * static_cast<float>(h & 0xffff) / 65535.0f;
    };
    // Ring 0 is the pole at +Y and the last ring the one at -Y; step 0 faces +Z. The factor scales
    // the offset from the centre, so a point moves in or out along its own ray.
    auto point = [&](int ring, int step) {
        const float lat = glm::pi<float>() * ring / rings, lon = glm::two_pi<float>() * step / around;
        const glm::vec3 d(std::sin(lat) * std::sin(lon), std::cos(lat), std::sin(lat) * std::cos(lon));
        return center + d * radii * bump(ring, step);
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < around; ++s) {
            const glm::vec3 a = point(r, s), b = point(r + 1, s), c = point(r + 1, s + 1), d = point(r, s + 1);
            // In the first ring a and d are both the top pole, and in the last ring b and c are
            // both the bottom one, so one triangle of each such quad is left out: 5 * 8 * 2 - 16 =
            // 64.
            if (r != 0) Triangle(a, b, d, color, joint);
            if (r != rings - 1) Triangle(b, c, d, color, joint);
        }
}

// Samples the pose function into one rotation track and one translation track per joint. `keys`
// must be at least 1, as it is the divisor of t. With 2 seconds and 4 keys the times are 0, 0.5,
// 1, 1.5 and 2, and the last sample is pose(1).
void MeshBuilder::Clip(const std::string& name, float seconds, int keys, const std::function<Pose(float)>& pose) {
    ClipDef clip;
    clip.Name = name;
    clip.Rotations.assign(joints.size(), {});
    clip.Translations.assign(joints.size(), {});
    for (int k = 0; k <= keys; ++k) {
        const float t = static_cast<float>(k) / keys;
        clip.Times.push_back(seconds * t);
        const Pose p = pose(t);
        // Joints the pose doesn't mention get a key too, so each track is as long as Times, the
        // count Write gives to the accessors.
        for (std::size_t j = 0; j < joints.size(); ++j) {
            auto e = p.Euler.find(static_cast<int>(j));
            clip.Rotations[j].push_back(e == p.Euler.end() ? glm::quat(1, 0, 0, 0) : Euler(e->second.x, e->second.y, e->second.z));
            auto o = p.Offset.find(static_cast<int>(j));
            // An animated glTF translation replaces the node's own, so the rest translation has to
            // be part of every key.
            clip.Translations[j].push_back(joints[j].Translation + (o == p.Offset.end() ? glm::vec3(0) : o->second));
        }
    }
    clips.push_back(std::move(clip));
}

namespace {

// Appends raw data to the one buffer, 4-byte aligned, and makes a view and an accessor for it.
int AddAccessor(tinygltf::Model& model, const void* data, std::size_t bytes, int componentType, int type,
                std::size_t count, int target, const std::vector<double>& min = {}, const std::vector<double>& max = {}) {
    // Buffer 0 must exist before the first call. The padding goes in before the offset is taken,
    // so it belongs to no view: at 10 bytes, two zeros are added and the new view starts at 12.
    auto& buffer = model.buffers[0].data;
    while (buffer.size() % 4) buffer.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buffer.size();
    view.byteLength = bytes;
    // A target of 0 leaves the field unset, as for the inverse bind matrices and animation data,
    // which are not vertex data.
    if (target) view.target = target;
    const auto* p = static_cast<const unsigned char*>(data);
    buffer.insert(buffer.end(), p, p + bytes);
    model.bufferViews.push_back(view);
    tinygltf::Accessor accessor;
    accessor.bufferView = static_cast<int>(model.bufferViews.size()) - 1;
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = count;
    accessor.minValues = min;
    accessor.maxValues = max;
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size()) - 1;
}

}  // namespace

// Builds the whole document in memory: vertex data, mesh, nodes with the optional skin, then
// clips. The order of the nodes matters, because skin, children and channels refer to joints by
// node index. Returns the writer's result.
bool MeshBuilder::Write(const std::string& file) const {
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "meshgen";
    model.buffers.emplace_back();

    const bool skinned = !joints.empty();
    // Starting from the opposite extremes lets the first vertex set both bounds. glTF requires min
    // and max on the POSITION accessor.
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const auto& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.attributes["POSITION"] =
        AddAccessor(model, positions.data(), positions.size() * sizeof(glm::vec3), TINYGLTF_COMPONENT_TYPE_FLOAT,
                    TINYGLTF_TYPE_VEC3, positions.size(), TINYGLTF_TARGET_ARRAY_BUFFER, {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z});
    primitive.attributes["NORMAL"] = AddAccessor(model, normals.data(), normals.size() * sizeof(glm::vec3),
                                                 TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, normals.size(),
                                                 TINYGLTF_TARGET_ARRAY_BUFFER);
    primitive.attributes["COLOR_0"] = AddAccessor(model, colors.data(), colors.size() * sizeof(glm::vec4),
                                                  TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, colors.size(),
                                                  TINYGLTF_TARGET_ARRAY_BUFFER);
    // glTF has four joint slots per vertex. The first takes the part's joint with weight 1 and the
    // others weigh 0, so parts move rigidly: joint 5 becomes {5, 0, 0, 0}. In a model with joints,
    // a part left at -1 follows joint 0.
    if (skinned) {
        std::vector<std::uint16_t> js;
        std::vector<float> ws;
        for (int j : vertexJoints) {
            js.insert(js.end(), {static_cast<std::uint16_t>(j < 0 ? 0 : j), 0, 0, 0});
            ws.insert(ws.end(), {1.0f, 0.0f, 0.0f, 0.0f});
        }
        primitive.attributes["JOINTS_0"] = AddAccessor(model, js.data(), js.size() * 2, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                                       TINYGLTF_TYPE_VEC4, vertexJoints.size(), TINYGLTF_TARGET_ARRAY_BUFFER);
        primitive.attributes["WEIGHTS_0"] = AddAccessor(model, ws.data(), ws.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                        TINYGLTF_TYPE_VEC4, vertexJoints.size(), TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    tinygltf::Mesh mesh;
    mesh.name = "mesh";
    mesh.primitives.push_back(primitive);
    model.meshes.push_back(mesh);

    tinygltf::Scene scene;
    tinygltf::Node meshNode;
    meshNode.name = "Model";
    meshNode.mesh = 0;
    if (skinned) {
        // Joints first (node i = joint i), then the skinned node.
        tinygltf::Skin skin;
        std::vector<float> ibm;
        for (std::size_t j = 0; j < joints.size(); ++j) {
            tinygltf::Node node;
            node.name = joints[j].Name;
            node.translation = {joints[j].Translation.x, joints[j].Translation.y, joints[j].Translation.z};
            model.nodes.push_back(node);
            skin.joints.push_back(static_cast<int>(j));
            // The rest pose has no rotations: the inverse bind is a translation back to the origin.
            const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -joints[j].World.x, -joints[j].World.y, -joints[j].World.z, 1};
            // Matrices are stored by columns, so the translation is in elements 12 to 14. A joint
            // at (0, 1.5, 0) ends its matrix with 0, -1.5, 0, 1.
            ibm.insert(ibm.end(), m, m + 16);
        }
        // Linking is a second pass, when the nodes of all joints exist. Joints without a parent
        // become scene roots.
        for (std::size_t j = 0; j < joints.size(); ++j) {
            if (joints[j].Parent >= 0) model.nodes[joints[j].Parent].children.push_back(static_cast<int>(j));
            else scene.nodes.push_back(static_cast<int>(j));
        }
        skin.inverseBindMatrices = AddAccessor(model, ibm.data(), ibm.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                               TINYGLTF_TYPE_MAT4, joints.size(), 0);
        skin.skeleton = scene.nodes.empty() ? -1 : scene.nodes.front();
        skin.name = "skeleton";
        model.skins.push_back(skin);
        meshNode.skin = 0;
    }
    // The mesh node comes after the joints so that node i stays joint i. In a static model it is
    // node 0.
    model.nodes.push_back(meshNode);
    scene.nodes.push_back(static_cast<int>(model.nodes.size()) - 1);
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    for (const auto& clip : clips) {
        tinygltf::Animation animation;
        animation.name = clip.Name;
        // One time accessor serves all samplers of the clip. Animation input needs its min and
        // max, and since the times ascend these are the first and last key.
        const int input = AddAccessor(model, clip.Times.data(), clip.Times.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                      TINYGLTF_TYPE_SCALAR, clip.Times.size(), 0, {clip.Times.front()}, {clip.Times.back()});
        for (std::size_t j = 0; j < joints.size(); ++j) {
            // glTF quaternions are x, y, z, w.
            std::vector<float> q;
            for (const auto& r : clip.Rotations[j]) q.insert(q.end(), {r.x, r.y, r.z, r.w});
            std::vector<float> t;
            for (const auto& v : clip.Translations[j]) t.insert(t.end(), {v.x, v.y, v.z});
            // Data refers to q or t, which outlive the inner loop. The pair gives every joint two
            // channels, so 12 joints make 24.
            struct Out {
                const std::vector<float>& Data;
                int Type;
                const char* Path;
            };
            for (const Out& out : {Out{q, TINYGLTF_TYPE_VEC4, "rotation"}, Out{t, TINYGLTF_TYPE_VEC3, "translation"}}) {
                tinygltf::AnimationSampler sampler;
                sampler.input = input;
                sampler.interpolation = "LINEAR";
                sampler.output = AddAccessor(model, out.Data.data(), out.Data.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                             out.Type, clip.Times.size(), 0);
                animation.samplers.push_back(sampler);
                tinygltf::AnimationChannel channel;
                channel.sampler = static_cast<int>(animation.samplers.size()) - 1;
                channel.target_node = static_cast<int>(j);
                channel.target_path = out.Path;
                animation.channels.push_back(channel);
            }
        }
        model.animations.push_back(animation);
    }
    // Rounds the buffer up to a multiple of 4, as chunks of a binary glTF must be: 10 becomes 12
    // and 8 stays 8.
    model.buffers[0].data.resize((model.buffers[0].data.size() + 3) / 4 * 4, 0);

    tinygltf::TinyGLTF writer;
    // The flags embed images and buffers, turn off pretty printing and choose the binary form, so
    // the model is one self-contained file.
    return writer.WriteGltfSceneToFile(&model, file, true, true, false, true);
}

}  // namespace meshgen
