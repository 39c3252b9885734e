// The sun's shadow map: a depth texture the casters are drawn into from the sun, covering the
// ground the camera sees (the island's camera is fixed-angle and close, so one map covers the
// view at a steady density). Needed() works out the patch of light space the view needs;
// Cover() grows it by a margin, and the world pass keeps a cover while the view's patch stays
// inside it, so a map of what stands still can be drawn once and reused while neither the
// cover nor those casters change. Begin()/End() bracket drawing into a map; CopyDepth() starts
// one from another (the still casters' map); Bind() puts it on a texture unit for the
// receivers, compared and filtered 2 x 2 by the sampler. Made and destroyed with a current GL context.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace sw {

class ShadowMap {
public:
    // A box in the sun's view space (the view along the sun's direction with its eye at the
    // world's origin; x right, y up, z towards the sun).
    struct Region {
        glm::vec3 Lo{0}, Hi{0};
        bool Contains(const Region& inner) const;
    };

    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // The sun's view for light travelling along `sunDir`.
    static glm::mat4 SunView(glm::vec3 sunDir);
    // The region that covers the ground the camera's view-projection `viewProj` sees around the
    // height `groundY`, reaching `casterHeight` above it (what can cast onto the view).
    static Region Needed(const glm::mat4& viewProj, float groundY, float casterHeight, glm::vec3 sunDir);
    // `needed` grown by `margin` on every side of the map's plane (and in depth), its centre
    // put on a whole texel of a map `texels` square spanning it, so the still casters' texels
    // do not crawl from one cover to the next.
    static Region Cover(const Region& needed, float margin, int texels);
    // The sun's view-projection over `region`. Depth: everything between the sun and the patch
    // may cast (a tree beside the view), so the near side reaches far towards the sun.
    static glm::mat4 ViewProj(const Region& region, glm::vec3 sunDir);

    // Makes (or remakes) the texture `size` texels square; binds its framebuffer, sets the
    // viewport and (`clear`) clears its depth. False when the framebuffer cannot be made (no
    // shadows).
    bool Begin(int size, bool clear = true);
    // Copies the depths of `from` (the same size) into this map, whose framebuffer Begin bound.
    void CopyDepth(const ShadowMap& from) const;
    // Back to the window's framebuffer and `viewport` (pixels).
    void End(int viewportWidth, int viewportHeight) const;
    void Bind(int unit) const;
    int Size() const { return size; }
    // Counts the times the texture was made: what was drawn into an older one is gone.
    int Generation() const { return generation; }

private:
    void Drop();

    unsigned framebuffer = 0, texture = 0;
    int size = 0;
    int generation = 0;
    bool broken = false;
};

}  // namespace sw
