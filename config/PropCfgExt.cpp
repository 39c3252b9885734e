#include "config/PropCfgExt.h"

namespace sw::PropCfgExt {

void LogMissingIcon(const pbcfg::PropCfg& prop) { Log::Error("找不到道具贴图:" + IconFolder + prop.resname()); }

std::optional<std::string> GetIconPath(const pbcfg::PropCfg& prop, const Resources& resources) {
    std::string path = IconFolder + prop.resname();
    if (prop.resname().empty() || !resources.Exists(path)) {
        LogMissingIcon(prop);
        return std::nullopt;
    }
    return path;
}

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
