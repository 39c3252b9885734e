#include "platform/desktop/ShaderProgram.h"

#include <epoxy/gl.h>

#include <array>
#include <utility>

#include "platform/core/Log.h"

namespace sw {

namespace {

GLuint CompileShader(GLenum kind, const char* source, const std::string& name) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> text{};
        glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
        Log::Error("shader of program '" + name + "': " + text.data());
    }
    return shader;
}

}  // namespace

ShaderProgram::ShaderProgram(std::string programName, const char* vertexSource, const char* fragmentSource)
    : name(std::move(programName)) {
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexSource, name);
    const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, name);
    id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    // Flagged for deletion now; GL frees them with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> text{};
        glGetProgramInfoLog(id, static_cast<GLsizei>(text.size()), nullptr, text.data());
        Log::Error("program '" + name + "': " + text.data());
    }
}

ShaderProgram::~ShaderProgram() {
    glDeleteProgram(id);
}

void ShaderProgram::Use() const {
    glUseProgram(id);
}

int ShaderProgram::Uniform(const char* uniformName) const {
    return glGetUniformLocation(id, uniformName);
}

}  // namespace sw
