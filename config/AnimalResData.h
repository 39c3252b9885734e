// Dynamic nature resources of "animal_res_cfg", by AnimalRes.ResName.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PbCfg.pb.h"
#include "config/KeyedTable.h"

namespace sw {

class AnimalResData {
public:
    // An empty table: every lookup misses.
    AnimalResData() = default;
    // Parses the asset bytes as one AnimalResList; a second record with the same ResName fails the
    // load. On failure `error` says why.
    static std::optional<AnimalResData> FromBytes(std::string_view bytes, std::string& error);

    // The record, or null when there is none.
    const pbcfg::AnimalRes* Get(const std::string& resName) const;
    std::size_t Count() const { return resTypeDict.Size(); }

private:
    KeyedTable<pbcfg::AnimalResList, std::string> resTypeDict;
};

}  // namespace sw
