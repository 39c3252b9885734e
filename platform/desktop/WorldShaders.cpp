#include "platform/desktop/WorldShaders.h"

namespace sw {

namespace {

// uJoints has WorldShaders::MaxJoints entries.
const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in uvec4 aJoints;
layout(location = 4) in vec4 aWeights;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform int uSkinned;
uniform mat4 uJoints[32];
uniform int uSea;
uniform float uTime;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec2 uFog;
uniform vec3 uCameraPos;
uniform float uFlash;
out vec4 vColor;
out float vFog;
void main() {
    vec4 pos = vec4(aPos, 1.0);
    vec3 normal = aNormal;
    // As the CPU skins (MeshAsset::Skin): weights normalised; a vertex without weight stays.
    float total = aWeights.x + aWeights.y + aWeights.z + aWeights.w;
    if (uSkinned != 0 && total > 0.0) {
        mat4 skin = (aWeights.x * uJoints[aJoints.x] + aWeights.y * uJoints[aJoints.y] +
                     aWeights.z * uJoints[aJoints.z] + aWeights.w * uJoints[aJoints.w]) / total;
        pos = skin * pos;
        normal = mat3(skin) * normal;
    }
    vec4 world = uModel * pos;
    normal = normalize(mat3(uModel) * normal);
    vec4 color = aColor;
    if (uSea != 0) {
        // Two crossing swells; the normal follows their slope.
        float a = world.x * 0.21 + uTime * 1.1;
        float b = world.z * 0.17 - uTime * 0.8;
        float c = (world.x + world.z) * 0.11 + uTime * 0.6;
        world.y += 0.16 * sin(a) + 0.12 * sin(b) + 0.10 * sin(c);
        float dx = 0.16 * 0.21 * cos(a) + 0.10 * 0.11 * cos(c);
        float dz = 0.12 * 0.17 * cos(b) + 0.10 * 0.11 * cos(c);
        normal = normalize(vec3(-dx * 2.5, 1.0, -dz * 2.5));
        float crest = clamp((world.y + 0.3) / 0.7, 0.0, 1.0);
        color = vec4(mix(vec3(0.10, 0.36, 0.58), vec3(0.20, 0.55, 0.72), crest), aColor.a);
    }
    float diffuse = max(dot(normal, -uLightDir), 0.0);
    vColor = vec4(color.rgb * (uAmbient + uLightColor * diffuse) + uFlash * vec3(0.85, 0.75, 0.65), color.a);
    vFog = clamp((distance(world.xyz, uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    gl_Position = uViewProj * world;
}
)";

const char* kLitFragment = R"(#version 330 core
in vec4 vColor;
in float vFog;
uniform vec3 uFogColor;
uniform float uAlpha;
out vec4 fragColor;
void main() {
    fragColor = vec4(mix(vColor.rgb, uFogColor, vFog), vColor.a * uAlpha);
}
)";

// Flat discs on the ground, one instance per shadow: (x, ground y, z, radius).
const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aShadow;
uniform mat4 uViewProj;
out vec2 vCorner;
void main() {
    vCorner = aCorner;
    vec3 world = aShadow.xyz + vec3(aCorner.x * aShadow.w, 0.0, aCorner.y * aShadow.w);
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

const char* kShadowFragment = R"(#version 330 core
in vec2 vCorner;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    if (r > 1.0) discard;
    fragColor = vec4(0.0, 0.0, 0.0, 0.42 * (1.0 - smoothstep(0.45, 1.0, r)));
}
)";

// Camera-facing quads, one instance per particle: centre and size, colour.
const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPosSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uCameraPos;
uniform vec2 uFog;
out vec2 vCorner;
out vec4 vColor;
out float vFog;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    vec3 world = aPosSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (0.5 * aPosSize.w);
    vFog = clamp((distance(world, uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

const char* kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
in float vFog;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    if (r > 1.0) discard;
    float alpha = vColor.a * (1.0 - smoothstep(0.6, 1.0, r));
    fragColor = vec4(mix(vColor.rgb, uFogColor, vFog), alpha);
}
)";

}  // namespace

WorldShaders::LitProgram::LitProgram()
    : Program("world lit", kLitVertex, kLitFragment),
      ViewProj(Program.Uniform("uViewProj")),
      Model(Program.Uniform("uModel")),
      Skinned(Program.Uniform("uSkinned")),
      Joints(Program.Uniform("uJoints")),
      Sea(Program.Uniform("uSea")),
      Time(Program.Uniform("uTime")),
      LightDir(Program.Uniform("uLightDir")),
      LightColor(Program.Uniform("uLightColor")),
      Ambient(Program.Uniform("uAmbient")),
      Fog(Program.Uniform("uFog")),
      CameraPos(Program.Uniform("uCameraPos")),
      FogColor(Program.Uniform("uFogColor")),
      Flash(Program.Uniform("uFlash")),
      Alpha(Program.Uniform("uAlpha")) {}

WorldShaders::ShadowProgram::ShadowProgram()
    : Program("world shadow", kShadowVertex, kShadowFragment), ViewProj(Program.Uniform("uViewProj")) {}

WorldShaders::ParticleProgram::ParticleProgram()
    : Program("world particle", kParticleVertex, kParticleFragment),
      ViewProj(Program.Uniform("uViewProj")),
      Right(Program.Uniform("uRight")),
      Up(Program.Uniform("uUp")),
      CameraPos(Program.Uniform("uCameraPos")),
      Fog(Program.Uniform("uFog")),
      FogColor(Program.Uniform("uFogColor")) {}

}  // namespace sw
