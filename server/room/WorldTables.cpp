/*
 * Parses the table assets into protobuf records and answers lookups through hash maps whose values
 * point into those records. Loading goes through From for the first three tables, adds the other
 * four and indexes again; each setter likewise replaces its records and then rebuilds all the
 * maps. An unknown key gives nullptr. A pointer handed out stays good only while the record list
 * behind it is neither replaced nor destroyed, so tables should be complete before anyone keeps
 * such pointers.
 */
#include "server/room/WorldTables.h"

#include "server/ServerLog.h"
#include "server/ServerTables.h"

#include <string>
#include <string_view>

namespace sw {

namespace {

template <typename Record>
Record ReadTable(const std::filesystem::path& assetsDir, std::string_view name) {
    Record record;
    const auto bytes = ServerTables::ReadAsset(assetsDir, name);
    if (!bytes) {
        ServerLog::Error("table " + std::string(name) + " not found, the rooms play without it");
    } else if (!record.ParseFromString(*bytes)) {
        ServerLog::Error("table " + std::string(name) + " does not parse, the rooms play without it");
        // A failed parse can leave the record half filled; clearing it makes a broken table the
        // same as a missing one.
        record.Clear();
    }
    return record;
}

}  // namespace

WorldTables WorldTables::Load(const std::filesystem::path& assetsDir) {
    WorldTables tables = From(ReadTable<pbcfg::NatureResCfgList>(assetsDir, "nature_res_cfg"),
                              ReadTable<pbcfg::PropCfgList>(assetsDir, "prop_cfg"),
                              ReadTable<pbcfg::MapInitData>(assetsDir, "map_init_cfg"));
    tables.creatures = ReadTable<pbcfg::AICfgList>(assetsDir, "ai_cfg");
    tables.leftovers = ReadTable<pbcfg::AnimalResList>(assetsDir, "animal_res_cfg");
    tables.formulas = ReadTable<pbcfg::PropFormualList>(assetsDir, "prop_formula_cfg");
    tables.mall = ReadTable<pbcfg::SystemMallCfg>(assetsDir, "system_mall_cfg");
    // From has already indexed its three tables, but the four read since then are not in the maps
    // until this second pass.
    tables.Index();
    return tables;
}

WorldTables WorldTables::From(pbcfg::NatureResCfgList natureTypes, pbcfg::PropCfgList props,
                              pbcfg::MapInitData map) {
    WorldTables tables;
    tables.natureTypes = std::move(natureTypes);
    tables.props = std::move(props);
    tables.map = std::move(map);
    tables.Index();
    return tables;
}

// The maps are left out of the copy on purpose, since their pointers would still lead into
// `other`. The class declares its own copying and so has no implicit move: a std::move of it ends
// up here too.
WorldTables& WorldTables::operator=(const WorldTables& other) {
    if (this != &other) {
        natureTypes = other.natureTypes;
        props = other.props;
        map = other.map;
        creatures = other.creatures;
        leftovers = other.leftovers;
        formulas = other.formulas;
        mall = other.mall;
        Index();
    }
    return *this;
}

void WorldTables::Index() {
    // The lookups point into the records, so they are rebuilt whenever the records are copied.
    natureByType.clear();
    propByType.clear();
    for (const auto& type : natureTypes.list()) {
        // The first record with a given key wins and later duplicates are ignored. This is also
        // why the maps are cleared first: an old entry would otherwise stay and point at a
        // replaced record.
        natureByType.try_emplace(type.type(), &type);
    }
    for (const auto& prop : props.list()) {
        propByType.try_emplace(prop.type(), &prop);
    }
    creatureById.clear();
    leftoverByKind.clear();
    formulaByTarget.clear();
    mallById.clear();
    for (const auto& kind : creatures.list()) {
        creatureById.try_emplace(kind.id(), &kind);
    }
    for (const auto& leftover : leftovers.list()) {
        leftoverByKind.try_emplace(leftover.aitype(), &leftover);
    }
    for (const auto& formula : formulas.list()) {
        formulaByTarget.try_emplace(formula.targetprop(), &formula);
    }
    for (const auto& item : mall.list()) {
        mallById.try_emplace(item.id(), &item);
    }
}

// Both lists are replaced before the one rebuild. Pointers into the old lists, such as the Kind of
// a living creature, do not survive this, so it belongs before any spawning.
void WorldTables::SetCreatures(pbcfg::AICfgList kinds, pbcfg::AnimalResList left) {
    creatures = std::move(kinds);
    leftovers = std::move(left);
    Index();
}

void WorldTables::SetFormulas(pbcfg::PropFormualList list) {
    formulas = std::move(list);
    Index();
}

void WorldTables::SetMall(pbcfg::SystemMallCfg list) {
    mall = std::move(list);
    Index();
}

namespace {

// Works for maps whose values are pointers, so that null can mean a missing key. Using find keeps
// a miss from adding an entry.
template <typename Map>
auto Lookup(const Map& map, std::int32_t key) -> typename Map::mapped_type {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : found->second;
}

}  // namespace

const pbcfg::AICfg* WorldTables::Creature(std::int32_t id) const {
    return Lookup(creatureById, id);
}

const pbcfg::AnimalRes* WorldTables::Leftover(std::int32_t id) const {
    return Lookup(leftoverByKind, id);
}

const pbcfg::PropFormula* WorldTables::Formula(std::int32_t targetProp) const {
    return Lookup(formulaByTarget, targetProp);
}

const pbcfg::SystemMallItem* WorldTables::MallItem(std::int32_t id) const {
    return Lookup(mallById, id);
}

// The map is keyed by int, and the enum value converts to it without a cast.
const pbcfg::NatureResCfg* WorldTables::NatureType(pbcomm::EResType type) const {
    const auto found = natureByType.find(type);
    return found == natureByType.end() ? nullptr : found->second;
}

const pbcfg::PropCfg* WorldTables::Prop(std::int32_t type) const {
    const auto found = propByType.find(type);
    return found == propByType.end() ? nullptr : found->second;
}

}  // namespace sw
