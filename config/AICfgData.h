// Creature kinds of "ai_cfg", by AICfg.Name (exact, case-sensitive).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PbCfg.pb.h"
#include "config/KeyedTable.h"

namespace sw {

class AICfgData {
public:
    // An empty table: every lookup misses.
    AICfgData() = default;
    // Parses the asset bytes as one AICfgList; a second record with the same Name fails the
    // load. On failure `error` says why.
    static std::optional<AICfgData> FromBytes(std::string_view bytes, std::string& error);

    // The record, or null when there is none.
    const pbcfg::AICfg* GetCfg(const std::string& name) const;
    // The first record in asset order, or null for an empty table.
    const pbcfg::AICfg* First() const;
    std::size_t Count() const { return data.Size(); }
    // Every record in asset order.
    const google::protobuf::RepeatedPtrField<pbcfg::AICfg>& All() const { return data.All(); }

private:
    KeyedTable<pbcfg::AICfgList, std::string> data;
};

}  // namespace sw
