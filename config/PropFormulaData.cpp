#include "config/PropFormulaData.h"

#include "config/ParseRecord.h"

namespace sw {

std::optional<PropFormulaData> PropFormulaData::FromBytes(std::string_view bytes, std::string& error) {
    PropFormulaData holder;
    if (!ParseRecord(bytes, holder.table)) {
        error = "bytes do not parse as pbcfg.PropFormualList";
        return std::nullopt;
    }
    auto keyOf = [](const pbcfg::PropFormula& r) { return int(r.targetprop()); };
    if (auto dup = holder.DataDict.Build(holder.table.list(), keyOf)) {
        const int key = keyOf(holder.table.list(*dup));
        error = "duplicate TargetProp " + std::to_string(key) + " (record " + std::to_string(*dup) + ")";
        return std::nullopt;
    }
    return holder;
}

const pbcfg::PropFormula* PropFormulaData::Get(int prop) const {
    return DataDict.Find(table.list(), prop);
}

}  // namespace sw
