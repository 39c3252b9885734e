#include "config/RoomCfgData.h"

#include "config/EnumName.h"
#include "config/ParseRecord.h"
#include "platform/core/Log.h"

namespace sw {

std::optional<RoomCfgData> RoomCfgData::FromBytes(std::string_view bytes, std::string& error) {
    RoomCfgData holder;
    if (!ParseRecord(bytes, holder.table)) {
        error = "bytes do not parse as pbcfg.RoomCfgMap";
        return std::nullopt;
    }
    auto keyOf = [](const pbcfg::RoomCfg& r) { return pbcomm::EGameType(r.type()); };
    if (auto dup = holder.cfgDict.Build(holder.table.list(), keyOf)) {
        const pbcomm::EGameType key = keyOf(holder.table.list(*dup));
        error = "duplicate Type " + EnumName(key) + " (record " + std::to_string(*dup) + ")";
        return std::nullopt;
    }
    return holder;
}

const pbcfg::RoomCfg* RoomCfgData::GetCfg(pbcomm::EGameType gType) const {
    const pbcfg::RoomCfg* cfg = cfgDict.Find(table.list(), gType);
    if (cfg == nullptr) Log::Error("cant find room cfg game type " + EnumName(gType));
    return cfg;
}

}  // namespace sw
