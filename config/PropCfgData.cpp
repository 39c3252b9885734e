#include "config/PropCfgData.h"

#include "config/ParseRecord.h"

namespace sw {

std::optional<PropCfgData> PropCfgData::FromBytes(std::string_view bytes, std::string& error) {
    PropCfgData holder;
    if (!ParseRecord(bytes, holder.table)) {
        error = "bytes do not parse as pbcfg.PropCfgList";
        return std::nullopt;
    }
    auto keyOf = [](const pbcfg::PropCfg& r) { return int(r.type()); };
    if (auto dup = holder.propDict.Build(holder.table.list(), keyOf)) {
        const int key = keyOf(holder.table.list(*dup));
        error = "duplicate Type " + std::to_string(key) + " (record " + std::to_string(*dup) + ")";
        return std::nullopt;
    }
    return holder;
}

const pbcfg::PropCfg* PropCfgData::GetCfg(int pType) const {
    return propDict.Find(table.list(), pType);
}

}  // namespace sw
