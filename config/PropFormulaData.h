// Crafting formulas of "prop_formula_cfg", by PropFormula.TargetProp, kept in asset order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PbCfg.pb.h"
#include "config/KeyedTable.h"

namespace sw {

class PropFormulaData {
public:
    // An empty table: every lookup misses.
    PropFormulaData() = default;
    // Parses the asset bytes as one PropFormualList; a second record with the same TargetProp fails the
    // load. On failure `error` says why.
    static std::optional<PropFormulaData> FromBytes(std::string_view bytes, std::string& error);

    // The record, or null when there is none.
    const pbcfg::PropFormula* Get(int prop) const;
    // Every formula in the order of the asset (the crafting panel lists them so).
    const google::protobuf::RepeatedPtrField<pbcfg::PropFormula>& All() const { return DataDict.All(); }
    std::size_t Count() const { return DataDict.Size(); }

private:
    // NOLINTNEXTLINE(readability-identifier-naming): the design's name.
    KeyedTable<pbcfg::PropFormualList, int> DataDict;
};

}  // namespace sw
