// Room game types of "room_cfg", by RoomCfg.Type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PbCfg.pb.h"
#include "config/KeyedTable.h"

namespace sw {

class RoomCfgData {
public:
    // An empty table: every lookup misses.
    RoomCfgData() = default;
    // Parses the asset bytes as one RoomCfgMap; a second record with the same Type fails the
    // load. On failure `error` says why.
    static std::optional<RoomCfgData> FromBytes(std::string_view bytes, std::string& error);

    // The record, or null when there is none.
    const pbcfg::RoomCfg* GetCfg(pbcomm::EGameType gType) const;
    std::size_t Count() const { return cfgDict.Size(); }

private:
    KeyedTable<pbcfg::RoomCfgMap, pbcomm::EGameType> cfgDict;
};

}  // namespace sw
