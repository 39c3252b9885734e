// Resource paths of a prop's assets: its icon, the template held in hand, the template thrown
// and the effect shown when a thrown prop ends. Each call loads through the resource store.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "PbCfg.pb.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Template.h"

namespace sw::PropCfgExt {

inline const std::string IconFolder = "Props/Texture/";
inline const std::string HandPropFolder = "Props/HandProp/";
inline const std::string FlyPropFolder = "Props/FlyProp/";
inline const std::string EffectFolder = "Props/Effect/";

void LogMissingIcon(const pbcfg::PropCfg& prop);

// The icon image at "Props/Texture/" + ResName, of the image kind the UI registers; none
// (logged) when missing.
template <class Image>
std::shared_ptr<const Image> GetIcon(const pbcfg::PropCfg& prop, Resources& resources) {
    auto icon = resources.Load<Image>(IconFolder + prop.resname());
    if (!icon) LogMissingIcon(prop);
    return icon;
}

// The picture shown for a prop the tables do not know, or whose own icon is missing (drawn by
// the asset generator beside the props' icons).
inline const std::string FallbackIcon = "Props/Texture/unknown_prop";

// The icon's resource path ("Props/Texture/" + ResName) when the store holds it; none, logged as
// GetIcon logs, when missing. The UI's images take their pictures by path.
std::optional<std::string> GetIconPath(const pbcfg::PropCfg& prop, const Resources& resources);

std::shared_ptr<const Template> GetHandPropPrefab(const pbcfg::PropCfg& prop, Resources& resources);
std::shared_ptr<const Template> GetFlyPropPrefab(const pbcfg::PropCfg& prop, Resources& resources);
// None, without asking the store, when the prop has no DestroyEffect.
std::shared_ptr<const Template> GetDestroyEffectPrefab(const pbcfg::PropCfg& prop, Resources& resources);

}  // namespace sw::PropCfgExt
