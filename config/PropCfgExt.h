// Resource paths of a prop's assets: its icon, the template held in hand, the template thrown
// and the effect shown when a thrown prop ends. Each call loads through the resource store.
#pragma once

#include <memory>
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

// The icon image at "Props/Texture/" + ResName, of the image kind the UI registers; none
// (logged) when missing.
template <class Image>
std::shared_ptr<const Image> GetIcon(const pbcfg::PropCfg& prop, Resources& resources) {
    auto icon = resources.Load<Image>(IconFolder + prop.resname());
    if (!icon) Log::Error("找不到道具贴图:" + IconFolder + prop.resname());
    return icon;
}

std::shared_ptr<const Template> GetHandPropPrefab(const pbcfg::PropCfg& prop, Resources& resources);
std::shared_ptr<const Template> GetFlyPropPrefab(const pbcfg::PropCfg& prop, Resources& resources);
// None, without asking the store, when the prop has no DestroyEffect.
std::shared_ptr<const Template> GetDestroyEffectPrefab(const pbcfg::PropCfg& prop, Resources& resources);

}  // namespace sw::PropCfgExt
