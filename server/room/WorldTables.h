// The tables room logic plays by, besides the global and role tables of ServerTables: the
// nature-resource types, the props and the island's map set-up (static resources and the
// players' start area), read from the same built table assets the client ships. A missing or
// broken table is logged and leaves that part empty: a room without resources still runs.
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

    // Reads "nature_res_cfg", "prop_cfg" and "map_init_cfg" from `assetsDir`/Config.
    static WorldTables Load(const std::filesystem::path& assetsDir);
    // Builds the lookups from records given in code (tests and benchmarks).
    static WorldTables From(pbcfg::NatureResCfgList natureTypes, pbcfg::PropCfgList props,
                            pbcfg::MapInitData map);

    // The extent of the island's ground plane: x and y (world z) both lie in [0, IslandSize].
    static constexpr float IslandSize = 256.0f;

    const pbcfg::NatureResCfg* NatureType(pbcomm::EResType type) const;
    const pbcfg::PropCfg* Prop(std::int32_t type) const;
    const pbcfg::MapInitData& Map() const { return map; }

private:
    void Index();

    pbcfg::NatureResCfgList natureTypes;
    pbcfg::PropCfgList props;
    pbcfg::MapInitData map;
    std::unordered_map<int, const pbcfg::NatureResCfg*> natureByType;
    std::unordered_map<std::int32_t, const pbcfg::PropCfg*> propByType;
};

}  // namespace sw
