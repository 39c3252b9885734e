// Prop kinds of "prop_cfg", by PropCfg.Type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PbCfg.pb.h"
#include "config/KeyedTable.h"

namespace sw {

class PropCfgData {
public:
    // An empty table: every lookup misses.
    PropCfgData() = default;
    // Parses the asset bytes as one PropCfgList; a second record with the same Type fails the
    // load. On failure `error` says why.
    static std::optional<PropCfgData> FromBytes(std::string_view bytes, std::string& error);

    // The record, or null when there is none.
    const pbcfg::PropCfg* GetCfg(int pType) const;
    // Every record in the order of the asset.
    const google::protobuf::RepeatedPtrField<pbcfg::PropCfg>& All() const { return propDict.All(); }
    std::size_t Count() const { return propDict.Size(); }

private:
    KeyedTable<pbcfg::PropCfgList, int> propDict;
};

}  // namespace sw
