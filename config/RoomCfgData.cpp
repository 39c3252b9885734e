/*
 * Loads room records keyed by game type and looks them up for the caller.
 */
#include "config/RoomCfgData.h"

#include "config/EnumName.h"
#include "platform/core/Log.h"

namespace sw {

std::optional<RoomCfgData> RoomCfgData::FromBytes(std::string_view bytes, std::string& error) {
    RoomCfgData holder;
    if (!holder.cfgDict.Load(
            bytes, "Type", [](const pbcfg::RoomCfg& r) { return pbcomm::EGameType(r.type()); }, error))
        return std::nullopt;
    return holder;
}

const pbcfg::RoomCfg* RoomCfgData::GetCfg(pbcomm::EGameType gType) const {
    const pbcfg::RoomCfg* cfg = cfgDict.Find(gType);
    // Each failed lookup writes an error, so probing for optional types would fill the log; the
    // caller still gets null.
    if (cfg == nullptr) Log::Error("cant find room cfg game type " + EnumName(gType));
    return cfg;
}

}  // namespace sw
