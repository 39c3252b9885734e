// The sun's shadow map: a depth texture the casters are drawn into from the sun, fitted each
// frame to the ground the camera sees (the island's camera is fixed-angle and close, so one
// map covers the view at a steady density). Fit() works out the sun's view and projection;
// Begin()/End() bracket drawing into it; Bind() puts it on a texture unit for the receivers,
// compared and filtered 2 x 2 by the hardware. Made and destroyed with a current GL context.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace sw {

class ShadowMap {
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // The sun's view-projection covering the ground the camera's view-projection `viewProj`
    // sees around the height `groundY`, reaching `casterHeight` above it (what can cast onto
    // the view), for light travelling along `sunDir`.
    static glm::mat4 Fit(const glm::mat4& viewProj, float groundY, float casterHeight, glm::vec3 sunDir);

    // Makes (or remakes) the texture `size` texels square; binds its framebuffer, clears its
    // depth and sets the viewport. False when the framebuffer cannot be made (no shadows).
    bool Begin(int size);
    // Back to the window's framebuffer and `viewport` (pixels).
    void End(int viewportWidth, int viewportHeight) const;
    void Bind(int unit) const;
    int Size() const { return size; }

private:
    void Drop();

    unsigned framebuffer = 0, texture = 0;
    int size = 0;
    bool broken = false;
};

}  // namespace sw
