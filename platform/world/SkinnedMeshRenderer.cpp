#include "platform/world/SkinnedMeshRenderer.h"

#include "platform/core/Transform.h"
#include "platform/world/Animator.h"

#include <cmath>

namespace sw {

void SkinnedMeshRenderer::SetPose(std::string_view clip, float time, bool loop) {
    if (const MeshAssetPtr& mesh = GetMesh()) {
        if (const MeshClip* c = mesh->FindClip(clip); c && c->Length > 0.0f) {
            if (loop) time = std::fmod(time, c->Length);
            if (time < 0.0f) time += loop ? c->Length : -time;
            if (time > c->Length) time = c->Length;
        }
    }
    if (clip == poseClip && time == poseTime) return;
    poseClip = std::string(clip);
    poseTime = time;
    skinDirty = true;
}

const std::string& SkinnedMeshRenderer::PoseClip() const {
    SyncFromAnimator();
    return poseClip;
}

float SkinnedMeshRenderer::PoseTime() const {
    SyncFromAnimator();
    return poseTime;
}

void SkinnedMeshRenderer::SyncFromAnimator() const {
    const Animator* animator = GetGameObject().GetComponentInParent<Animator>();
    // Without an animator that has a controller, the pose set by hand stays.
    if (!animator || !animator->Controller()) return;
    const std::string clip = animator->CurrentClip();
    const float time = animator->ClipTime();
    if (clip == poseClip && time == poseTime) return;
    poseClip = clip;
    poseTime = time;
    skinDirty = true;
}

void SkinnedMeshRenderer::UpdateSkin() const {
    SyncFromAnimator();
    if (!skinDirty) return;
    skinDirty = false;
    skin.clear();
    const MeshAssetPtr& mesh = GetMesh();
    if (!mesh || !mesh->IsSkinned()) return;
    const MeshClip* clip = mesh->FindClip(poseClip);
    skin = mesh->SkinMatrices(clip ? mesh->SamplePose(*clip, poseTime) : mesh->RestPose());
}

const std::vector<glm::mat4>& SkinnedMeshRenderer::SkinMatrices() const {
    UpdateSkin();
    return skin;
}

std::vector<glm::vec3> SkinnedMeshRenderer::SnapshotVertices() const {
    std::vector<glm::vec3> positions;
    const MeshAssetPtr& mesh = GetMesh();
    if (!mesh) return positions;
    UpdateSkin();
    mesh->Skin(skin, positions);
    const glm::mat4 world = GetTransform().LocalToWorldMatrix();
    for (auto& p : positions) p = glm::vec3(world * glm::vec4(p, 1.0f));
    return positions;
}

glm::mat4 SkinnedMeshRenderer::JointWorldMatrix(std::string_view joint) const {
    const glm::mat4 world = GetTransform().LocalToWorldMatrix();
    const MeshAssetPtr& mesh = GetMesh();
    if (!mesh) return world;
    const int index = mesh->FindJoint(joint);
    if (index < 0) return world;
    SyncFromAnimator();
    const MeshClip* clip = mesh->FindClip(poseClip);
    const auto matrices = mesh->JointMatrices(clip ? mesh->SamplePose(*clip, poseTime) : mesh->RestPose());
    return world * matrices[static_cast<std::size_t>(index)];
}

}  // namespace sw
