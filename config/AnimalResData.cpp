/*
 * Builds the name-keyed table in a local holder that is returned only after a successful load, so
 * callers get a complete table or nullopt.
 */
#include "config/AnimalResData.h"

namespace sw {

std::optional<AnimalResData> AnimalResData::FromBytes(std::string_view bytes, std::string& error) {
    AnimalResData holder;
    if (!holder.resTypeDict.Load(
            bytes, "ResName", [](const pbcfg::AnimalRes& r) { return std::string(r.resname()); }, error))
        return std::nullopt;
    return holder;
}

const pbcfg::AnimalRes* AnimalResData::Get(const std::string& resName) const {
    return resTypeDict.Find(resName);
}

}  // namespace sw
