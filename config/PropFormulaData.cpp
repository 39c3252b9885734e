/*
 * Indexes crafting formulas by the int value of the prop they produce, which allows one formula
 * per prop; a second one fails the load.
 */
#include "config/PropFormulaData.h"

namespace sw {

std::optional<PropFormulaData> PropFormulaData::FromBytes(std::string_view bytes, std::string& error) {
    PropFormulaData holder;
    if (!holder.DataDict.Load(
            bytes, "TargetProp", [](const pbcfg::PropFormula& r) { return int(r.targetprop()); }, error))
        return std::nullopt;
    return holder;
}

const pbcfg::PropFormula* PropFormulaData::Get(int prop) const {
    return DataDict.Find(prop);
}

}  // namespace sw
