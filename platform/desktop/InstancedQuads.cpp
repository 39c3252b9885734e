#include "platform/desktop/InstancedQuads.h"

#include <epoxy/gl.h>

#include <array>
#include <cstddef>

namespace sw {

namespace {

// A byte offset into the bound buffer, as GL's attribute calls take it.
const void* BufferOffset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr): GL's offset convention
}

}  // namespace

InstancedQuads::InstancedQuads(int attributes) : floatsPerInstance(4 * attributes) {
    const std::array<float, 8> strip{-1, -1, 1, -1, -1, 1, 1, 1};
    glGenBuffers(1, &corners);
    glBindBuffer(GL_ARRAY_BUFFER, corners);
    glBufferData(GL_ARRAY_BUFFER, sizeof strip, strip.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &instanceBuffer);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const auto stride = static_cast<GLsizei>(floatsPerInstance * sizeof(float));
    for (int i = 0; i < attributes; ++i) {
        const auto location = static_cast<GLuint>(i + 1);
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, stride,
                              BufferOffset(static_cast<std::size_t>(4 * i) * sizeof(float)));
        glVertexAttribDivisor(location, 1);
    }
    glBindVertexArray(0);
}

InstancedQuads::~InstancedQuads() {
    glDeleteVertexArrays(1, &vao);
    const std::array<GLuint, 2> buffers{corners, instanceBuffer};
    glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
}

int InstancedQuads::Draw(const std::vector<float>& instances) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)), instances.data(),
                 GL_STREAM_DRAW);
    glBindVertexArray(vao);
    const auto count = static_cast<GLsizei>(instances.size() / static_cast<std::size_t>(floatsPerInstance));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
    return count;
}

}  // namespace sw
