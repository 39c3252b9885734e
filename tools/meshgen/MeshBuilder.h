// Builds one low-poly model: flat-shaded triangles with a colour per face, an optional
// skeleton (each part follows one joint rigidly) and animation clips sampled from a pose
// function. Write() saves it as a glTF 2.0 binary.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace meshgen {

using Color = glm::vec4;
Color Rgb(int hex, float alpha = 1.0f);

// A pose: rotations (Euler degrees, applied Z, X, Y) per joint and an offset of each joint's
// rest translation. Joints not named keep their rest pose.
struct Pose {
    std::map<int, glm::vec3> Euler;
    std::map<int, glm::vec3> Offset;
};

class MeshBuilder {
public:
    // A joint at `translation` from its parent (model space for a root). Returns its index.
    int Joint(const std::string& name, int parent, glm::vec3 translation);

    // Parts, in model space of the rest pose; `joint` -1 for static models. `rotation` turns
    // the part about its centre (base for prisms).
    void Box(glm::vec3 center, glm::vec3 size, Color color, int joint = -1, glm::quat rotation = {1, 0, 0, 0});
    // A prism or cone standing on `base` along +Y (turned by `rotation`), `sides` faces.
    void Prism(glm::vec3 base, float bottomRadius, float topRadius, float height, int sides, Color color,
               int joint = -1, glm::quat rotation = {1, 0, 0, 0});
    // A faceted ball; `jitter` roughens it deterministically from `seed` (rocks).
    void Ball(glm::vec3 center, glm::vec3 radii, Color color, int joint = -1, float jitter = 0.0f, unsigned seed = 1);
    void Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, Color color, int joint = -1);

    // A clip of `seconds`, sampled at `keys` + 1 even times; `pose(t)` gets t in [0, 1].
    void Clip(const std::string& name, float seconds, int keys, const std::function<Pose(float)>& pose);

    std::size_t TriangleCount() const { return positions.size() / 3; }
    // Three corners per triangle, with the triangle's normal and colour at each.
    const std::vector<glm::vec3>& Positions() const { return positions; }
    const std::vector<glm::vec3>& Normals() const { return normals; }
    const std::vector<glm::vec4>& Colors() const { return colors; }
    std::size_t JointCount() const { return joints.size(); }
    bool Write(const std::string& file) const;

private:
    struct JointDef {
        std::string Name;
        int Parent;
        glm::vec3 Translation;
        glm::vec3 World;
    };
    struct ClipDef {
        std::string Name;
        std::vector<float> Times;
        std::vector<std::vector<glm::quat>> Rotations;   // [joint][key]
        std::vector<std::vector<glm::vec3>> Translations;
    };

    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec4> colors;
    std::vector<int> vertexJoints;
    std::vector<JointDef> joints;
    std::vector<ClipDef> clips;
};

// Degrees, applied Z then X then Y (as the engine's transforms).
glm::quat Euler(float x, float y, float z);

}  // namespace meshgen
