#include "platform/desktop/LookShaders.h"

#include <string>

namespace sw {

namespace {

// Posing shared by the surface and depth programs: skinning as the CPU does it
// (MeshAsset::Skin: weights normalised, a vertex without weight stays), then the model matrix,
// then a plant's sway (growing with the height above its root, so the trunk's foot stays put).
const char* kPose = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in uvec4 aJoints;
layout(location = 4) in vec4 aWeights;
uniform mat4 uModel;
uniform int uSkinned;
uniform mat4 uJoints[32];
uniform float uSway;
uniform float uTime;
vec4 Pose(out vec3 normal) {
    vec4 pos = vec4(aPos, 1.0);
    normal = aNormal;
    float total = aWeights.x + aWeights.y + aWeights.z + aWeights.w;
    if (uSkinned != 0 && total > 0.0) {
        mat4 skin = (aWeights.x * uJoints[aJoints.x] + aWeights.y * uJoints[aJoints.y] +
                     aWeights.z * uJoints[aJoints.z] + aWeights.w * uJoints[aJoints.w]) / total;
        pos = skin * pos;
        normal = mat3(skin) * normal;
    }
    vec4 world = uModel * pos;
    normal = normalize(mat3(uModel) * normal);
    if (uSway > 0.0) {
        float h = max(pos.y, 0.0);
        float phase = uTime * 1.6 + uModel[3].x * 0.37 + uModel[3].z * 0.23;
        world.xz += vec2(sin(phase), cos(phase * 0.83)) * (uSway * h * h);
    }
    return world;
}
)";

// A value noise, for detail that tiles without a texture.
const char* kNoise = R"(
// A hash without sine (a few multiply-adds: sine is dear on a software rasteriser).
float Hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), f.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
)";

// The sun and the sky: their uniforms and the light they give (vertex or fragment stage).
const char* kLight = R"(
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyZenith;
uniform vec3 uSkyHorizon;
uniform vec3 uGroundAmbient;
// The sky's colour along a direction: horizon to zenith, and (Sky) a glow around the sun.
vec3 SkyGradient(vec3 dir) {
    return mix(uSkyHorizon, uSkyZenith, smoothstep(0.0, 0.55, dir.y));
}
vec3 Sky(vec3 dir) {
    float sun = max(dot(dir, -uSunDir), 0.0);
    return SkyGradient(dir) + uSunColor * (0.25 * pow(sun, 24.0) + 0.6 * pow(sun, 600.0));
}
// Sun (with a wrap term, so the light falls off softly past the terminator) times the shadow,
// plus ambient from the sky above and the ground below.
vec3 Ambient(vec3 n, float occlusion) {
    return mix(uGroundAmbient, mix(uSkyHorizon, uSkyZenith, 0.5), n.y * 0.5 + 0.5) * occlusion * 0.62;
}
vec3 SunLight(vec3 n) {
    const float wrap = 0.35;
    return uSunColor * max((dot(n, -uSunDir) + wrap) / (1.0 + wrap), 0.0);
}
vec3 Lighting(vec3 n, float shadow, float occlusion) {
    return Ambient(n, occlusion) + SunLight(n) * shadow;
}
)";

// The camera, the fog and the clock, as fragment shaders see them (the vertex shaders that
// need them declare their own).
const char* kView = R"(
uniform vec3 uCameraPos;
uniform vec2 uFog;
uniform float uTime;
vec3 Fogged(vec3 c, vec3 world) {
    float f = clamp((distance(world, uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    return mix(c, uSkyHorizon, f * (2.0 - f));
}
)";

// The shadow map's look-up: one compared read, the sampler comparing 2 x 2 texels and
// weighting them bilinearly (percentage-closer filtering) for a soft edge, which costs the
// software rasteriser less than four fetches compared here; a slope-scaled bias against acne.
// SHADOW_TAPS (0 or 1) is fixed when the program is built: a software rasteriser runs both
// sides of a branch, so a program without shadows must not contain the look-up at all.
const char* kShadow = R"(
uniform sampler2DShadow uShadowMap;
uniform int uShadowTaps;
uniform vec2 uShadowTexel;
uniform float uShadowBias;
float ShadowAt(vec4 coord, float cosine) {
#if SHADOW_TAPS == 0
    return 1.0;
#else
    vec3 s = coord.xyz / coord.w;
    float ref = s.z - uShadowBias * (1.0 + 3.0 * (1.0 - clamp(cosine, 0.0, 1.0)));
    float lit = texture(uShadowMap, vec3(s.xy, ref));
    // Outside the map, or while it holds nothing: lit.
    bool inside = uShadowTaps != 0 && s.x > 0.0 && s.x < 1.0 && s.y > 0.0 && s.y < 1.0 && s.z < 1.0;
    return inside ? lit : 1.0;
#endif
}
)";

// Water's colour: deep to shallow by depth, the sky reflected (more at grazing angles), the
// sun's glint, and foam where the water is shallow (its band breathing with a slow wave).
const char* kWater = R"(
vec3 WaveNormal(vec2 p, float t) {
    float a = p.x * 0.21 + t * 1.1, b = p.y * 0.17 - t * 0.8, c = (p.x + p.y) * 0.11 + t * 0.6;
    float d = p.x * 1.3 - p.y * 0.9 + t * 2.3, e = p.x * 0.7 + p.y * 1.7 - t * 1.9;
    float dx = 0.16 * 0.21 * cos(a) + 0.10 * 0.11 * cos(c) + 0.02 * 1.3 * cos(d) + 0.015 * 0.7 * cos(e);
    float dz = 0.12 * 0.17 * cos(b) + 0.10 * 0.11 * cos(c) - 0.02 * 0.9 * cos(d) + 0.015 * 1.7 * cos(e);
    return normalize(vec3(-dx * 2.5, 1.0, -dz * 2.5));
}
vec4 WaterColour(vec3 world, float depth, float shadow) {
    vec3 n = WaveNormal(world.xz, uTime);
    vec3 view = normalize(world - uCameraPos);
    vec3 r = reflect(view, n);
    float fresnel = 0.05 + 0.6 * pow(1.0 - max(dot(-view, n), 0.0), 4.0);
    vec3 body = mix(vec3(0.20, 0.62, 0.62), vec3(0.04, 0.22, 0.40), smoothstep(0.0, 3.5, depth));
    vec3 c = body * (0.55 + 0.45 * shadow) * (0.75 + 0.35 * max(dot(n, -uSunDir), 0.0));
    c = mix(c, SkyGradient(vec3(r.x, abs(r.y), r.z)), fresnel);
    c += uSunColor * pow(max(dot(r, -uSunDir), 0.0), 240.0) * 0.35 * shadow;
    float band = 0.35 + 0.12 * sin(uTime * 1.3 + world.x * 0.05 + world.z * 0.04);
    float edge = 1.0 - smoothstep(0.0, band, depth);
    float grain = Noise(world.xz * 1.7 + vec2(uTime * 0.35, -uTime * 0.2)) * 0.6 + Noise(world.xz * 4.3 - uTime * 0.5) * 0.4;
    float foam = clamp(edge * 1.6 - (1.0 - grain) * 0.9, 0.0, 1.0);
    c = mix(c, vec3(0.94, 0.97, 0.97), foam);
    float alpha = max(mix(0.50, 0.96, smoothstep(0.0, 2.0, depth)), foam);
    return vec4(c, alpha);
}
)";

// The terrain's colour and the fog are worked out per vertex, and at medium the light too
// (the terrain's vertices a unit apart with smooth normals, the models flat-shaded: per pixel
// looks nearly the same and costs several times as much on a software rasteriser); high
// lights per pixel, in the sun's shadow.
const char* kSurfaceVertexMain = R"(
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec3 uCameraPos;
uniform vec2 uFog;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vShadow;
out vec3 vSun;
out float vFog;
#if defined(POND)
out vec2 vPondCentre;
out float vPondRadius;
#endif
#if defined(TERRAIN)
// Ground colour from the one heightmap: sea floor, wet sand, dry sand, grass (patchy, darker
// in hollows and higher up), rock where it is steep.
vec3 TerrainColour(vec3 p, vec3 n, float occlusion) {
    float h = p.y, slope = 1.0 - n.y;
    float detail = Noise(p.xz * 0.45);
    float patches = Noise(p.xz * 0.07 + 3.0);
    vec3 grass = mix(vec3(0.30, 0.52, 0.19), vec3(0.45, 0.62, 0.24), patches);
    vec3 dark = vec3(0.19, 0.36, 0.15);
    vec3 rock = mix(vec3(0.42, 0.40, 0.37), vec3(0.60, 0.57, 0.52), detail);
    vec3 c = mix(vec3(0.46, 0.44, 0.34), vec3(0.64, 0.56, 0.40), smoothstep(-1.5, -0.1, h));
    c = mix(c, vec3(0.90, 0.82, 0.60), smoothstep(0.15, 0.6, h + (detail - 0.5) * 0.25));
    c = mix(c, grass, smoothstep(0.85, 1.35, h + (detail - 0.5) * 0.35));
    c = mix(c, dark, smoothstep(5.0, 16.0, h) * 0.5);
    c = mix(c, dark, clamp((1.0 - occlusion) * 2.2, 0.0, 0.8) * smoothstep(1.0, 1.6, h));
    c = mix(c, rock, smoothstep(0.20, 0.40, slope + (detail - 0.5) * 0.1));
    return c * (0.9 + 0.2 * detail);
}
#endif
void main() {
    vec3 normal;
    vec4 world = Pose(normal);
    vWorld = world.xyz;
    vNormal = normal;
    vColor = aColor;
#if defined(TERRAIN)
    vColor.rgb = TerrainColour(world.xyz, normal, aColor.a);
#endif
#if SHADOW_TAPS == 0
    // Medium: lit per vertex, which here matches per-pixel diffuse closely (the terrain's
    // normals are smooth and its vertices a unit apart; the models are flat-shaded) at low's
    // cost a pixel: the ambient part in vColor, the sun's in vSun. High lights per pixel.
    float occlusion = 1.0;
#if defined(TERRAIN)
    occlusion = aColor.a;
#endif
    vSun = vColor.rgb * SunLight(normal);
    vColor.rgb *= Ambient(normal, occlusion);
#else
    vSun = vec3(0.0);
#endif
    vShadow = uLightViewProj * world;
    float f = clamp((distance(world.xyz, uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    vFog = f * (2.0 - f);
#if defined(POND)
    vPondCentre = uModel[3].xz;
    vPondRadius = 5.0 * length(uModel[0].xyz);
#endif
    gl_Position = uViewProj * world;
}
)";

const char* kSurfaceFragmentMain = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vShadow;
in vec3 vSun;
in float vFog;
#if defined(POND)
in vec2 vPondCentre;
in float vPondRadius;
#endif
uniform float uFlash;
uniform float uAlpha;
out vec4 fragColor;
void main() {
    // One kind of surface per program (TERRAIN, POND or a plain mesh) and one shadow setting,
    // as branches cost both sides.
    vec4 c;
#if SHADOW_TAPS == 0
    float shadow = 1.0;
    c = vec4(vColor.rgb + vSun, 1.0);  // lit in the vertex shader
#else
    // High: per-pixel diffuse with the wrap term, the sun's part in the shadow map's shade.
    vec3 n = normalize(vNormal);
    float shadow = ShadowAt(vShadow, dot(n, -uSunDir));
#if defined(TERRAIN)
    c = vec4(vColor.rgb * Lighting(n, shadow, vColor.a), 1.0);
#else
    c = vec4(vColor.rgb * Lighting(n, shadow, 1.0), 1.0);
#endif
#endif
#if defined(POND)
    if (vColor.a < 0.95) {
        // A pond's water: deepest at its middle.
        float depth = (1.0 - clamp(distance(vWorld.xz, vPondCentre) / max(vPondRadius, 0.01), 0.0, 1.0)) * 2.5;
        c = WaterColour(vWorld, depth, shadow);
    }
#endif
    c.rgb += uFlash * vec3(0.85, 0.75, 0.65);
    fragColor = vec4(mix(c.rgb, uSkyHorizon, vFog), c.a * uAlpha);
}
)";

const char* kDepthVertexMain = R"(
uniform mat4 uLightViewProj;
void main() {
    vec3 normal;
    gl_Position = uLightViewProj * Pose(normal);
}
)";

const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    // One triangle over the screen, at the far plane.
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragmentMain = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
out vec4 fragColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPos);
    fragColor = vec4(Sky(dir), 1.0);
}
)";

const char* kWaterVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uTime;
out vec3 vWorld;
out vec4 vShadow;
void main() {
    vec4 world = vec4(aPos, 1.0);
    float a = world.x * 0.21 + uTime * 1.1, b = world.z * 0.17 - uTime * 0.8, c = (world.x + world.z) * 0.11 + uTime * 0.6;
    world.y += 0.16 * sin(a) + 0.12 * sin(b) + 0.10 * sin(c);
    vWorld = world.xyz;
    vShadow = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

const char* kWaterFragmentMain = R"(
in vec3 vWorld;
in vec4 vShadow;
uniform sampler2D uHeights;
uniform vec2 uHeightOrigin;
uniform vec2 uHeightScale;
out vec4 fragColor;
void main() {
    // The ground under the water from the heightmap; past its edge the sea is deep.
    vec2 uv = (vWorld.xz - uHeightOrigin) * uHeightScale;
    vec2 texel = 1.0 / vec2(textureSize(uHeights, 0));
    float ground = -12.0;
    if (uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0)
        ground = texture(uHeights, uv * (1.0 - texel) + 0.5 * texel).r;
    vec4 c = WaterColour(vWorld, vWorld.y - ground, ShadowAt(vShadow, 1.0));
    fragColor = vec4(Fogged(c.rgb, vWorld), c.a);
}
)";

const char* kGrassVertex = R"(#version 330 core
layout(location = 0) in vec4 aShape;
layout(location = 1) in vec4 aPlace;
layout(location = 2) in vec4 aTint;
uniform mat4 uViewProj;
uniform float uTime;
uniform vec3 uCentre;
uniform float uFadeFrom;
uniform float uFadeTo;
out vec3 vWorld;
out vec3 vColor;
out float vTip;
void main() {
    // Shrinks to nothing towards the edge of the drawn disc, so nothing pops in or out.
    float fade = 1.0 - smoothstep(uFadeFrom, uFadeTo, distance(aPlace.xz, uCentre.xz));
    float s = aPlace.w * fade;
    float ct = cos(aTint.w), st = sin(aTint.w);
    vec3 local = vec3(ct * aShape.x - st * aShape.z, aShape.y, st * aShape.x + ct * aShape.z) * s;
    float phase = uTime * 2.1 + aPlace.x * 0.45 + aPlace.z * 0.3;
    local.xz += vec2(sin(phase), cos(phase * 0.7)) * 0.12 * aShape.w * s;
    vec3 world = aPlace.xyz + local;
    vWorld = world;
    vColor = aTint.rgb;
    vTip = aShape.w;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

const char* kGrassFragmentMain = R"(
in vec3 vWorld;
in vec3 vColor;
in float vTip;
out vec4 fragColor;
void main() {
    vec3 c = mix(vColor * 0.55, vColor, vTip) * Lighting(vec3(0.0, 1.0, 0.0), 1.0, 0.8 + 0.2 * vTip);
    fragColor = vec4(Fogged(c, vWorld), 1.0);
}
)";

const char* kRingVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aRing;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aBand;
uniform mat4 uViewProj;
out vec2 vLocal;
out vec4 vColor;
out float vInner;
out float vOuter;
void main() {
    float outer = aRing.w + aBand.x;
    vLocal = aCorner * outer;
    vColor = aColor;
    vInner = aRing.w - aBand.x * 0.5;
    vOuter = aRing.w + aBand.x * 0.5;
    gl_Position = uViewProj * vec4(aRing.xyz + vec3(vLocal.x, 0.0, vLocal.y), 1.0);
}
)";

const char* kRingFragment = R"(#version 330 core
in vec2 vLocal;
in vec4 vColor;
in float vInner;
in float vOuter;
uniform float uTime;
out vec4 fragColor;
void main() {
    float r = length(vLocal);
    float soft = (vOuter - vInner) * 0.35;
    float band = smoothstep(vInner - soft, vInner, r) * (1.0 - smoothstep(vOuter, vOuter + soft, r));
    // A faint fill inside and a slow pulse, so the ring reads as "this one".
    float fill = 0.18 * (1.0 - smoothstep(0.0, vInner, r));
    float pulse = 0.85 + 0.15 * sin(uTime * 4.0);
    float alpha = vColor.a * max(band * pulse, fill);
    if (alpha < 0.01) discard;
    fragColor = vec4(vColor.rgb, alpha);
}
)";

std::string Vertex(const char* main, const std::string& defines = "") {
    return std::string("#version 330 core\n") + defines + kNoise + kPose + kLight + main;
}
std::string Fragment(const char* main, bool shadow = false, bool water = false, const std::string& defines = "") {
    return std::string("#version 330 core\n") + defines + kNoise + kLight + kView + (shadow ? kShadow : "") + (water ? kWater : "") + main;
}
std::string SurfaceDefines(LookShaders::ESurface kind, int shadows) {
    std::string d = "#define SHADOW_TAPS " + std::to_string(shadows) + "\n";
    if (kind == LookShaders::ESurface::Terrain) d += "#define TERRAIN 1\n";
    if (kind == LookShaders::ESurface::Pond) d += "#define POND 1\n";
    return d;
}
const char* SurfaceName(LookShaders::ESurface kind) {
    switch (kind) {
        case LookShaders::ESurface::Terrain: return "world terrain";
        case LookShaders::ESurface::Mesh: return "world mesh";
        case LookShaders::ESurface::Pond: return "world pond";
    }
    return "world mesh";
}

}  // namespace

void LookShaders::Light::Find(const ShaderProgram& program) {
    SunDir = program.Uniform("uSunDir");
    SunColor = program.Uniform("uSunColor");
    SkyZenith = program.Uniform("uSkyZenith");
    SkyHorizon = program.Uniform("uSkyHorizon");
    GroundAmbient = program.Uniform("uGroundAmbient");
    CameraPos = program.Uniform("uCameraPos");
    Fog = program.Uniform("uFog");
    Time = program.Uniform("uTime");
}

LookShaders::SurfaceProgram::SurfaceProgram(ESurface kind, int shadows)
    : Program(SurfaceName(kind), Vertex(kSurfaceVertexMain, SurfaceDefines(kind, shadows)).c_str(),
              Fragment(kSurfaceFragmentMain, true, kind == ESurface::Pond, SurfaceDefines(kind, shadows)).c_str()),
      ViewProj(Program.Uniform("uViewProj")),
      Model(Program.Uniform("uModel")),
      Skinned(Program.Uniform("uSkinned")),
      Joints(Program.Uniform("uJoints")),
      Sway(Program.Uniform("uSway")),
      Flash(Program.Uniform("uFlash")),
      Alpha(Program.Uniform("uAlpha")),
      LightViewProj(Program.Uniform("uLightViewProj")),
      ShadowMap(Program.Uniform("uShadowMap")),
      ShadowTaps(Program.Uniform("uShadowTaps")),
      ShadowTexel(Program.Uniform("uShadowTexel")),
      ShadowBias(Program.Uniform("uShadowBias")) {
    Sun.Find(Program);
}

LookShaders::DepthProgram::DepthProgram()
    : Program("world depth", Vertex(kDepthVertexMain).c_str(), kDepthFragment),
      LightViewProj(Program.Uniform("uLightViewProj")),
      Model(Program.Uniform("uModel")),
      Skinned(Program.Uniform("uSkinned")),
      Joints(Program.Uniform("uJoints")),
      Sway(Program.Uniform("uSway")),
      Time(Program.Uniform("uTime")) {}

LookShaders::SkyProgram::SkyProgram()
    : Program("world sky", kSkyVertex, Fragment(kSkyFragmentMain).c_str()), InvViewProj(Program.Uniform("uInvViewProj")) {
    Sun.Find(Program);
}

LookShaders::WaterProgram::WaterProgram()
    : Program("world water", kWaterVertex, Fragment(kWaterFragmentMain, true, true, "#define SHADOW_TAPS 0\n").c_str()),
      ViewProj(Program.Uniform("uViewProj")),
      Heights(Program.Uniform("uHeights")),
      HeightOrigin(Program.Uniform("uHeightOrigin")),
      HeightScale(Program.Uniform("uHeightScale")),
      ShadowMap(Program.Uniform("uShadowMap")),
      ShadowTaps(Program.Uniform("uShadowTaps")),
      ShadowTexel(Program.Uniform("uShadowTexel")),
      LightViewProj(Program.Uniform("uLightViewProj")) {
    Sun.Find(Program);
}

LookShaders::GrassProgram::GrassProgram()
    : Program("world grass", kGrassVertex, Fragment(kGrassFragmentMain).c_str()),
      ViewProj(Program.Uniform("uViewProj")),
      FadeFrom(Program.Uniform("uFadeFrom")),
      FadeTo(Program.Uniform("uFadeTo")),
      Centre(Program.Uniform("uCentre")) {
    Sun.Find(Program);
}

LookShaders::RingProgram::RingProgram()
    : Program("world ring", kRingVertex, kRingFragment),
      ViewProj(Program.Uniform("uViewProj")),
      Time(Program.Uniform("uTime")) {}

}  // namespace sw
