#include "platform/desktop/ShadowMap.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>

#include <glm/geometric.hpp>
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

glm::mat4 ShadowMap::Fit(const glm::mat4& viewProj, float groundY, float casterHeight, glm::vec3 sunDir) {
    // The screen's corners as rays, cut by the ground's plane (and, for a ray that never
    // meets it, taken 120 units out): the patch of ground in view.
    const glm::mat4 inverse = glm::inverse(viewProj);
    auto unproject = [&inverse](float x, float y, float z) {
        const glm::vec4 p = inverse * glm::vec4(x, y, z, 1.0f);
        return glm::vec3(p) / p.w;
    };
    std::array<glm::vec3, 8> corners{};
    int n = 0;
    for (const float x : {-1.0f, 1.0f})
        for (const float y : {-1.0f, 1.0f}) {
            const glm::vec3 nearPoint = unproject(x, y, -1.0f);
            const glm::vec3 ray = glm::normalize(unproject(x, y, 1.0f) - nearPoint);
            float t = 120.0f;
            if (ray.y < -1e-3f) t = std::min(t, (groundY - nearPoint.y) / ray.y);
            const glm::vec3 ground = nearPoint + ray * std::max(t, 0.0f);
            corners[n++] = ground;
            corners[n++] = ground + glm::vec3(0, casterHeight, 0);
        }
    glm::vec3 centre(0);
    for (const glm::vec3& c : corners) centre += c / 8.0f;
    const glm::vec3 dir = glm::normalize(sunDir);
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 view = glm::lookAt(centre - dir * 60.0f, centre, up);
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const glm::vec3& c : corners) {
        const glm::vec3 p = glm::vec3(view * glm::vec4(c, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Depth: everything between the sun and the patch may cast (a tree beside the view), so
    // the near side reaches far towards the sun.
    const glm::mat4 projection = glm::ortho(lo.x - 1.0f, hi.x + 1.0f, lo.y - 1.0f, hi.y + 1.0f, -hi.z - 40.0f, -lo.z + 2.0f);
    return projection * view;
}

bool ShadowMap::Begin(int texels) {
    if (broken) return false;
    if (texels != size) {
        Drop();
        size = texels;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        // Read texel by texel (texelFetch) and compared in the shader: no filtering, no compare mode.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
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
    glClear(GL_DEPTH_BUFFER_BIT);
    return true;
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
