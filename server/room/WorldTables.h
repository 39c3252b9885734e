// The tables room logic plays by, besides the global and role tables of ServerTables: the
// nature-resource types, the props, the island's map set-up (static resources, the players'
// start area and the creatures' spawn points), the creature kinds and what they leave, the
// crafting formulas and the system market's goods, read from the same built table assets the
// client ships. A missing or broken table is logged and leaves that part empty: a room without
// resources or creatures still runs.
#pragma once

#include "PbCfg.pb.h"

#include <filesystem>
#include <unordered_map>

namespace sw {

class WorldTables {
public:
    WorldTables() = default;
    // Copies rebuild the lookups, which point into the copied records.
    WorldTables(const WorldTables& other) { *this = other; }
    WorldTables& operator=(const WorldTables& other);

    // Reads "nature_res_cfg", "prop_cfg", "map_init_cfg", "ai_cfg", "animal_res_cfg",
    // "prop_formula_cfg" and "system_mall_cfg" from `assetsDir`/Config.
    static WorldTables Load(const std::filesystem::path& assetsDir);
    // Builds the lookups from records given in code (tests and benchmarks).
    static WorldTables From(pbcfg::NatureResCfgList natureTypes, pbcfg::PropCfgList props,
                            pbcfg::MapInitData map);

    // The other tables, given in code (tests and benchmarks); each call rebuilds the lookups.
    void SetCreatures(pbcfg::AICfgList kinds, pbcfg::AnimalResList leftovers);
    void SetFormulas(pbcfg::PropFormualList list);
    void SetMall(pbcfg::SystemMallCfg list);

    // The extent of the island's ground plane: x and y (world z) both lie in [0, IslandSize].
    static constexpr float IslandSize = 256.0f;

    const pbcfg::NatureResCfg* NatureType(pbcomm::EResType type) const;
    const pbcfg::PropCfg* Prop(std::int32_t type) const;
    const pbcfg::MapInitData& Map() const { return map; }
    // A creature kind by its AICfg.ID.
    const pbcfg::AICfg* Creature(std::int32_t id) const;
    // What a dead creature of kind `id` leaves (AnimalRes.AIType), or nullptr.
    const pbcfg::AnimalRes* Leftover(std::int32_t id) const;
    // The formula that makes `targetProp`, or nullptr.
    const pbcfg::PropFormula* Formula(std::int32_t targetProp) const;
    // The system market's goods in table order, and one by its ID.
    const pbcfg::SystemMallCfg& Mall() const { return mall; }
    const pbcfg::SystemMallItem* MallItem(std::int32_t id) const;

private:
    void Index();

    pbcfg::NatureResCfgList natureTypes;
    pbcfg::PropCfgList props;
    pbcfg::MapInitData map;
    pbcfg::AICfgList creatures;
    pbcfg::AnimalResList leftovers;
    pbcfg::PropFormualList formulas;
    pbcfg::SystemMallCfg mall;
    std::unordered_map<std::int32_t, const pbcfg::AICfg*> creatureById;
    std::unordered_map<std::int32_t, const pbcfg::AnimalRes*> leftoverByKind;
    std::unordered_map<std::int32_t, const pbcfg::PropFormula*> formulaByTarget;
    std::unordered_map<std::int32_t, const pbcfg::SystemMallItem*> mallById;
    std::unordered_map<int, const pbcfg::NatureResCfg*> natureByType;
    std::unordered_map<std::int32_t, const pbcfg::PropCfg*> propByType;
};

}  // namespace sw
