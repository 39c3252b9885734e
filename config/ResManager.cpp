/*
 * Loads the nature-resource table keyed by resource type, and fetches entity and nature-resource
 * templates by name. The template getters are static and work without a loaded table.
 */
#include "config/ResManager.h"

#include "config/EnumName.h"
#include "platform/core/Log.h"

namespace sw {

std::optional<ResManager> ResManager::FromBytes(std::string_view bytes, std::string& error) {
    ResManager holder;
    if (!holder.resTypeDict.Load(
            bytes, "Type", [](const pbcfg::NatureResCfg& r) { return pbcomm::EResType(r.type()); }, error))
        return std::nullopt;
    return holder;
}

const pbcfg::NatureResCfg* ResManager::GetTypeCfg(pbcomm::EResType rType) const {
    const pbcfg::NatureResCfg* cfg = resTypeDict.Find(rType);
    // A miss is logged here but still returned as null, so callers must check. EnumName also copes
    // with values unknown to the schema.
    if (cfg == nullptr) Log::Error("找不到" + EnumName(rType) + "的资源类型");
    return cfg;
}

std::shared_ptr<const Template> ResManager::GetEntityPrefab(const std::string& resName,
                                                            Resources& resources) {
    // A missing entity template is not logged here, unlike in GetNatureResPrefab.
    return resources.Load<Template>("Entity/" + resName);
}

std::shared_ptr<const Template> ResManager::GetNatureResPrefab(const std::string& resName,
                                                               Resources& resources) {
    auto prefab = resources.Load<Template>("NatureRes/" + resName);
    if (!prefab) Log::Error("找不到nature resNatureRes/" + resName);
    return prefab;
}

}  // namespace sw
