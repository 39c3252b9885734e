/*
 * Loads the creature table into a KeyedTable and answers lookups with pointers into the holder's
 * own parsed message, so they must not outlive it.
 */
#include "config/AICfgData.h"

namespace sw {

std::optional<AICfgData> AICfgData::FromBytes(std::string_view bytes, std::string& error) {
    AICfgData holder;
    if (!holder.data.Load(
            bytes, "Name", [](const pbcfg::AICfg& r) { return std::string(r.name()); }, error))
        return std::nullopt;
    return holder;
}

const pbcfg::AICfg* AICfgData::GetCfg(const std::string& name) const {
    return data.Find(name);
}

// Get(0) needs at least one record, hence the empty check.
const pbcfg::AICfg* AICfgData::First() const { return data.All().empty() ? nullptr : &data.All().Get(0); }

}  // namespace sw
