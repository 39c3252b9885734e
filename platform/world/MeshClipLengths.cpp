/*
 * Looks up a clip's length by loading its model through the resource store; a clip without joint
 * channels reports 0, not none.
 */
#include "platform/world/MeshClipLengths.h"

#include "platform/core/Resources.h"
#include "platform/world/MeshAsset.h"

namespace sw {

std::optional<float> MeshClipLengths::Length(std::string_view model, std::string_view clip) const {
    auto mesh = resources.Load<MeshAsset>(model);
    if (!mesh) return std::nullopt;
    const MeshClip* found = mesh->FindClip(clip);
    if (!found) return std::nullopt;
    return found->Length;
}

}  // namespace sw
