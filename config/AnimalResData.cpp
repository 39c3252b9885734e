#include "config/AnimalResData.h"

#include "config/ParseRecord.h"

namespace sw {

std::optional<AnimalResData> AnimalResData::FromBytes(std::string_view bytes, std::string& error) {
    AnimalResData holder;
    if (!ParseRecord(bytes, holder.table)) {
        error = "bytes do not parse as pbcfg.AnimalResList";
        return std::nullopt;
    }
    auto keyOf = [](const pbcfg::AnimalRes& r) { return std::string(r.resname()); };
    if (auto dup = holder.resTypeDict.Build(holder.table.list(), keyOf)) {
        const std::string key = keyOf(holder.table.list(*dup));
        error = "duplicate ResName \"" + key + "\" (record " + std::to_string(*dup) + ")";
        return std::nullopt;
    }
    return holder;
}

const pbcfg::AnimalRes* AnimalResData::Get(const std::string& resName) const {
    return resTypeDict.Find(table.list(), resName);
}

}  // namespace sw
