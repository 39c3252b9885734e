// A mesh of lit vertices (position, normal, colour) in GL buffers, laid out as the lit program
// reads attributes 0 to 2, drawn as indexed triangles. The terrain and the sea are made of these.
// Made, refilled and destroyed with a current GL context.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace sw {

class LitMesh {
public:
    struct Vertex {
        glm::vec3 Position;
        glm::vec3 Normal;
        glm::vec4 Color;
    };

    LitMesh() = default;
    ~LitMesh();
    LitMesh(const LitMesh&) = delete;
    LitMesh& operator=(const LitMesh&) = delete;

    // Replaces what the buffers hold (making them the first time).
    void Upload(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices);
    // Frees the buffers; the mesh is empty until the next upload.
    void Clear();
    bool Empty() const { return vao == 0; }
    int IndexCount() const { return indexCount; }

    // Draws `count` indices from index `first` with the program in use.
    void Draw(int first, int count) const;
    void Draw() const { Draw(0, indexCount); }

private:
    unsigned vao = 0, vbo = 0, ebo = 0;
    int indexCount = 0;
};

}  // namespace sw
