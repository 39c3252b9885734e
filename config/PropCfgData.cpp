/*
 * Loads the prop table with the record's type converted to int as its key, so GetCfg takes a plain
 * number and gives null for an unknown one.
 */
#include "config/PropCfgData.h"

namespace sw {

std::optional<PropCfgData> PropCfgData::FromBytes(std::string_view bytes, std::string& error) {
    PropCfgData holder;
    if (!holder.propDict.Load(
            bytes, "Type", [](const pbcfg::PropCfg& r) { return int(r.type()); }, error))
        return std::nullopt;
    return holder;
}

const pbcfg::PropCfg* PropCfgData::GetCfg(int pType) const {
    return propDict.Find(pType);
}

}  // namespace sw
