#include "config/AICfgData.h"

#include "config/ParseRecord.h"

namespace sw {

std::optional<AICfgData> AICfgData::FromBytes(std::string_view bytes, std::string& error) {
    AICfgData holder;
    if (!ParseRecord(bytes, holder.table)) {
        error = "bytes do not parse as pbcfg.AICfgList";
        return std::nullopt;
    }
    auto keyOf = [](const pbcfg::AICfg& r) { return std::string(r.name()); };
    if (auto dup = holder.data.Build(holder.table.list(), keyOf)) {
        const std::string key = keyOf(holder.table.list(*dup));
        error = "duplicate Name \"" + key + "\" (record " + std::to_string(*dup) + ")";
        return std::nullopt;
    }
    return holder;
}

const pbcfg::AICfg* AICfgData::GetCfg(const std::string& name) const {
    return data.Find(table.list(), name);
}

}  // namespace sw
