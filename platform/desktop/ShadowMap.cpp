#include "platform/desktop/ShadowMap.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vector_relational.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "platform/core/Log.h"

namespace sw {

ShadowMap::~ShadowMap() {
    Drop();
}

void ShadowMap::Drop() {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (texture) glDeleteTextures(1, &texture);
    framebuffer = texture = 0;
    size = 0;
}

bool ShadowMap::Region::Contains(const Region& inner) const {
    return glm::all(glm::lessThanEqual(Lo, inner.Lo)) && glm::all(glm::lessThanEqual(inner.Hi, Hi));
}

glm::mat4 ShadowMap::SunView(glm::vec3 sunDir) {
    const glm::vec3 dir = glm::normalize(sunDir);
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    return glm::lookAt(glm::vec3(0), dir, up);
}

ShadowMap::Region ShadowMap::Needed(const glm::mat4& viewProj, float groundY, float casterHeight, glm::vec3 sunDir) {
    // The screen's corners as rays, cut by the ground's plane (and, for a ray that never
    // meets it, taken 120 units out): the patch of ground in view.
    const glm::mat4 inverse = glm::inverse(viewProj);
    auto unproject = [&inverse](float x, float y, float z) {
        const glm::vec4 p = inverse * glm::vec4(x, y, z, 1.0f);
        return glm::vec3(p) / p.w;
    };
    const glm::mat4 view = SunView(sunDir);
    Region region{glm::vec3(1e30f), glm::vec3(-1e30f)};
    for (const float x : {-1.0f, 1.0f})
        for (const float y : {-1.0f, 1.0f}) {
            const glm::vec3 nearPoint = unproject(x, y, -1.0f);
            const glm::vec3 ray = glm::normalize(unproject(x, y, 1.0f) - nearPoint);
            float t = 120.0f;
            if (ray.y < -1e-3f) t = std::min(t, (groundY - nearPoint.y) / ray.y);
            const glm::vec3 ground = nearPoint + ray * std::max(t, 0.0f);
            for (const glm::vec3 corner : {ground, ground + glm::vec3(0, casterHeight, 0)}) {
                const glm::vec3 p = glm::vec3(view * glm::vec4(corner, 1.0f));
                region.Lo = glm::min(region.Lo, p);
                region.Hi = glm::max(region.Hi, p);
            }
        }
    return region;
}

ShadowMap::Region ShadowMap::Cover(const Region& needed, float margin, int texels) {
    // Half sizes rounded up to whole steps, so covers of one view are the same size and their
    // texels line up.
    constexpr float kStep = 4.0f;
    const glm::vec3 half = glm::ceil(((needed.Hi - needed.Lo) * 0.5f + margin) / kStep) * kStep;
    glm::vec3 centre = (needed.Lo + needed.Hi) * 0.5f;
    const glm::vec2 texel = 2.0f * glm::vec2(half) / static_cast<float>(std::max(texels, 1));
    centre.x = std::round(centre.x / texel.x) * texel.x;
    centre.y = std::round(centre.y / texel.y) * texel.y;
    return {centre - half, centre + half};
}

glm::mat4 ShadowMap::ViewProj(const Region& region, glm::vec3 sunDir) {
    const glm::vec3& lo = region.Lo;
    const glm::vec3& hi = region.Hi;
    return glm::ortho(lo.x, hi.x, lo.y, hi.y, -hi.z - 40.0f, -lo.z + 2.0f) * SunView(sunDir);
}

bool ShadowMap::Begin(int texels, bool clear) {
    if (broken) return false;
    if (texels != size) {
        Drop();
        size = texels;
        ++generation;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        // Compared by the sampler, 2 x 2 texels weighted bilinearly (percentage-closer filtering).
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("the shadow map's framebuffer is incomplete: blob shadows instead");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            Drop();
            broken = true;
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    if (clear) glClear(GL_DEPTH_BUFFER_BIT);
    return true;
}

void ShadowMap::CopyDepth(const ShadowMap& from) const {
    // Same size and format: the driver copies the texels (no filtering, no shader).
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.framebuffer);
    glBlitFramebuffer(0, 0, from.size, from.size, 0, 0, size, size, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void ShadowMap::End(int viewportWidth, int viewportHeight) const {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, viewportWidth, viewportHeight);
}

void ShadowMap::Bind(int unit) const {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace sw
