// The view volume as six planes taken from a combined projection-view matrix, and the two tests
// the world pass culls with: a bounding sphere (meshes, particles) and an axis-aligned box
// (terrain chunks). Both are conservative: a shape near an edge of the volume may pass.
#pragma once

#include <array>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace sw {

struct Frustum {
    // a x + b y + c z + d >= 0 inside; (a, b, c) has unit length, so d is a distance.
    std::array<glm::vec4, 6> Planes;

    explicit Frustum(const glm::mat4& m) {
        const glm::vec4 row0{m[0][0], m[1][0], m[2][0], m[3][0]};
        const glm::vec4 row1{m[0][1], m[1][1], m[2][1], m[3][1]};
        const glm::vec4 row2{m[0][2], m[1][2], m[2][2], m[3][2]};
        const glm::vec4 row3{m[0][3], m[1][3], m[2][3], m[3][3]};
        Planes = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
        for (glm::vec4& p : Planes) p /= glm::length(glm::vec3(p));
    }

    bool SphereVisible(glm::vec3 centre, float radius) const {
        for (const glm::vec4& p : Planes)
            if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
        return true;
    }

    bool BoxVisible(glm::vec3 lo, glm::vec3 hi) const {
        for (const glm::vec4& p : Planes) {
            // The corner furthest along the plane's normal.
            const glm::vec3 far{p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z};
            if (glm::dot(glm::vec3(p), far) + p.w < 0) return false;
        }
        return true;
    }
};

}  // namespace sw
