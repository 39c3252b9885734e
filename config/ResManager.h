// Nature-resource rules of "nature_res_cfg", by NatureResCfg.Type, and the entity and
// nature-resource templates.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "PbCfg.pb.h"
#include "config/KeyedTable.h"
#include "platform/core/Resources.h"
#include "platform/core/Template.h"

namespace sw {

class ResManager {
public:
    // An empty table: every lookup misses.
    ResManager() = default;
    // Parses the asset bytes as one NatureResCfgList; a second record with the same Type fails the
    // load. On failure `error` says why.
    static std::optional<ResManager> FromBytes(std::string_view bytes, std::string& error);

    // The record, or null when there is none.
    const pbcfg::NatureResCfg* GetTypeCfg(pbcomm::EResType rType) const;
    // Every record in the order of the asset.
    const google::protobuf::RepeatedPtrField<pbcfg::NatureResCfg>& All() const { return resTypeDict.All(); }
    std::size_t Count() const { return resTypeDict.Size(); }

    // The entity template at "Entity/" + resName, or none.
    static std::shared_ptr<const Template> GetEntityPrefab(const std::string& resName, Resources& resources);
    // The nature-resource template at "NatureRes/" + resName; none (logged) when missing.
    static std::shared_ptr<const Template> GetNatureResPrefab(const std::string& resName,
                                                              Resources& resources);

private:
    KeyedTable<pbcfg::NatureResCfgList, pbcomm::EResType> resTypeDict;
};

}  // namespace sw
