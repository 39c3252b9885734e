// The world pass's programs for the medium and high quality levels (GLSL 330 core, in
// LookShaders.cpp), with their uniform locations looked up once when they are linked:
//   Surface  terrain, meshes and ponds (three programs, each for two shadow filters) lit per pixel: the sun with a wrap term, ambient from the sky
//            gradient, the sun's shadow map (high: 3 x 3 filtered), fog; the terrain's colour
//            from height, slope, baked occlusion and a small tiling noise; a pond's water
//            (vertices with alpha below 0.95) shaded as water; hit flash, fade, plant sway;
//   Depth    the casters into the shadow map (posed and swayed as Surface does);
//   Sky      a full-screen gradient behind everything, with the sun's glow;
//   Water    the sea: waves in the vertices and the normal, depth from the heightmap texture,
//            a foam band where it is shallow, the sky reflected;
//   Grass    tufts, flowers and pebbles, one instance each, swaying;
//   Ring     flat rings on the ground (the target marker), one instance each.
// Made and destroyed with a current GL context (the world pass's).
#pragma once

#include "platform/desktop/ShaderProgram.h"

namespace sw {

struct LookShaders {
    // What the programs that light share (set once a frame on each).
    struct Light {
        int SunDir = -1, SunColor = -1, SkyZenith = -1, SkyHorizon = -1, GroundAmbient = -1;
        int CameraPos = -1, Fog = -1, Time = -1;
        void Find(const ShaderProgram& program);
    };
    // What a surface program draws; each is built without shadows (medium) and with (high).
    enum class ESurface { Terrain, Mesh, Pond };
    // Vertex attributes as the lit program's: 0 position, 1 normal, 2 colour, 3 joints, 4 weights.
    struct SurfaceProgram {
        SurfaceProgram(ESurface kind, int shadows);  // shadows 0: none, 1: from the map
        ShaderProgram Program;
        Light Sun;
        int ViewProj, Model, Skinned, Joints, Sway, Flash, Alpha;
        int LightViewProj, ShadowMap, ShadowTaps, ShadowTexel, ShadowBias;
    };
    struct DepthProgram {
        DepthProgram();
        ShaderProgram Program;
        int LightViewProj, Model, Skinned, Joints, Sway, Time;
    };
    struct SkyProgram {
        SkyProgram();
        ShaderProgram Program;
        Light Sun;
        int InvViewProj;
    };
    struct WaterProgram {
        WaterProgram();
        ShaderProgram Program;
        Light Sun;
        int ViewProj, Heights, HeightOrigin, HeightScale, ShadowMap, ShadowTaps, ShadowTexel, LightViewProj;
    };
    // Attributes: 0 the base shape's vertex (x, y, z, tip 0..1); per instance 1 (x, y, z,
    // scale) and 2 (r, g, b, turn in radians).
    struct GrassProgram {
        GrassProgram();
        ShaderProgram Program;
        Light Sun;
        int ViewProj, FadeFrom, FadeTo, Centre;
    };
    // Attributes: 0 the quad's corner; per instance 1 (x, ground y, z, radius), 2 colour,
    // 3 (band width, 0, 0, 0).
    struct RingProgram {
        RingProgram();
        ShaderProgram Program;
        int ViewProj, Time;
    };

    // [0] for medium (no shadow map), [1] for high (the map, 3 x 3 filtered).
    SurfaceProgram Terrain[2] = {SurfaceProgram(ESurface::Terrain, 0), SurfaceProgram(ESurface::Terrain, 1)};
    SurfaceProgram Meshes[2] = {SurfaceProgram(ESurface::Mesh, 0), SurfaceProgram(ESurface::Mesh, 1)};
    SurfaceProgram Ponds[2] = {SurfaceProgram(ESurface::Pond, 0), SurfaceProgram(ESurface::Pond, 1)};
    DepthProgram Depth;
    SkyProgram Sky;
    WaterProgram Water;
    GrassProgram Grass;
    RingProgram Ring;
};

}  // namespace sw
