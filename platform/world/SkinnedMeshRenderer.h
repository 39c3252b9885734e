// Draws a skinned model (type name "SkinnedMeshRenderer", setting "mesh") in the pose the
// Animator on its object or the nearest one above plays (its current clip at its clip time),
// or, without an animator, the pose set by hand. SnapshotVertices() skins the current pose on
// the CPU and gives the deformed vertices in world space (a thrown spear picks one to stick to).
//
// The pose is a clip name and a time in seconds; a missing clip shows the rest pose. It is read
// from the animator whenever the pose is asked for, so readers never see last frame's pose.
// The model's loading is MeshRendererBase's; setting a model drops the pose's matrices.
#pragma once

#include "platform/world/MeshRendererBase.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace sw {

class SkinnedMeshRenderer : public MeshRendererBase {
public:
    // Shows `clip` at `time` seconds (wrapped when `loop`, else clamped). An animator, when
    // there is one, sets the pose again at the next read.
    void SetPose(std::string_view clip, float time, bool loop = false);
    const std::string& PoseClip() const;
    float PoseTime() const;

    // Skinning matrices of the current pose, model space (one per joint).
    const std::vector<glm::mat4>& SkinMatrices() const;
    // The deformed vertices of the current pose in world space, in vertex order.
    std::vector<glm::vec3> SnapshotVertices() const;
    // The world matrix of a joint in the current pose; identity-based object matrix when absent.
    glm::mat4 JointWorldMatrix(std::string_view joint) const;

protected:
    void OnMeshSet() override { skinDirty = true; }

private:
    void SyncFromAnimator() const;
    void UpdateSkin() const;

    mutable std::string poseClip;
    mutable float poseTime = 0.0f;
    mutable bool skinDirty = true;
    mutable std::vector<glm::mat4> skin;
};

}  // namespace sw
