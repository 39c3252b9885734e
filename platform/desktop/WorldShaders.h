// The world pass's three GL programs (GLSL 330 core, in WorldShaders.cpp) with the locations of
// their uniforms, looked up once when they are linked:
//   Lit       terrain, static and skinned meshes and the sea: one directional light with ambient
//             and linear fog, per vertex; uSkinned poses a vertex by its joints, uSea waves it;
//             the low quality level's look (LookShaders has the medium and high ones);
//   Shadow    blob-shadow discs on the ground, one instance per disc;
//   Particle  camera-facing billboards, one instance per particle.
// Made and destroyed with a current GL context (the world pass's).
#pragma once

#include "platform/desktop/ShaderProgram.h"

namespace sw {

struct WorldShaders {
    // The joints one skinned draw can take: the length of the lit program's uJoints array (the
    // models keep to 32; meshgen checks it).
    static constexpr int MaxJoints = 32;

    // Vertex attributes: 0 position, 1 normal, 2 colour, 3 joint indices (integers), 4 weights.
    struct LitProgram {
        LitProgram();
        ShaderProgram Program;
        int ViewProj, Model, Skinned, Joints, Sea, Time;
        int LightDir, LightColor, Ambient, Fog, CameraPos, FogColor;
        int Flash, Alpha;  // a hit's flash (0..1) added; the fragment's alpha scaled (fading)
    };
    // Attributes: 0 the quad's corner (-1..1); 1 per instance (x, ground y, z, radius).
    struct ShadowProgram {
        ShadowProgram();
        ShaderProgram Program;
        int ViewProj;
    };
    // Attributes: 0 the quad's corner (-1..1); per instance 1 (centre, size) and 2 colour.
    struct ParticleProgram {
        ParticleProgram();
        ShaderProgram Program;
        int ViewProj, Right, Up, CameraPos, Fog, FogColor;
    };

    LitProgram Lit;
    ShadowProgram Shadow;
    ParticleProgram Particle;
};

}  // namespace sw
