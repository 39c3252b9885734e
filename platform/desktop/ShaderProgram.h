// One linked GL program from the GLSL source of a vertex and a fragment shader, and the look-up
// of its uniforms. A shader that does not compile or a program that does not link is logged with
// GL's own message under the program's name; such a program draws nothing. The object deletes
// the program, so it lives no longer than the GL context it was made in.
// GL names are plain `unsigned` and locations `int` (GLuint, GLint), so this header needs no GL.
#pragma once

#include <string>

namespace sw {

class ShaderProgram {
public:
    ShaderProgram(std::string name, const char* vertexSource, const char* fragmentSource);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    const std::string& Name() const { return name; }
    unsigned Id() const { return id; }
    // Makes it the program GL draws with.
    void Use() const;
    // Where the uniform sits; -1 when the program has none of that name (or the compiler removed
    // it as unused), which GL's uniform calls ignore. Look it up once, not per draw.
    int Uniform(const char* uniformName) const;

private:
    std::string name;
    unsigned id = 0;
};

}  // namespace sw
