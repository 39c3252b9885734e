// Nature-resource rules of "nature_res_cfg", by NatureResCfg.Type, and the entity and
// nature-resource templates.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PbCfg.pb.h"
#include "config/TableIndex.h"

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
    std::size_t Count() const { return resTypeDict.Size(); }

private:
    pbcfg::NatureResCfgList table;
    TableIndex<pbcomm::EResType, pbcfg::NatureResCfg> resTypeDict;
};

}  // namespace sw
