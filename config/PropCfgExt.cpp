/*
 * Joins a folder with a name from the prop record and loads that template; unlike GetIcon, nothing
 * here logs a miss.
 */
#include "config/PropCfgExt.h"

namespace sw::PropCfgExt {

std::shared_ptr<const Template> GetHandPropPrefab(const pbcfg::PropCfg& prop, Resources& resources) {
    return resources.Load<Template>(HandPropFolder + prop.resname());
}

std::shared_ptr<const Template> GetFlyPropPrefab(const pbcfg::PropCfg& prop, Resources& resources) {
    return resources.Load<Template>(FlyPropFolder + prop.resname());
}

std::shared_ptr<const Template> GetDestroyEffectPrefab(const pbcfg::PropCfg& prop, Resources& resources) {
    // An empty name would otherwise request the bare folder path.
    if (prop.destroyeffect().empty()) return nullptr;
    return resources.Load<Template>(EffectFolder + prop.destroyeffect());
}

}  // namespace sw::PropCfgExt
