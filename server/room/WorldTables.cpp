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
        record.Clear();
    }
    return record;
}

}  // namespace

WorldTables WorldTables::Load(const std::filesystem::path& assetsDir) {
    return From(ReadTable<pbcfg::NatureResCfgList>(assetsDir, "nature_res_cfg"),
                ReadTable<pbcfg::PropCfgList>(assetsDir, "prop_cfg"),
                ReadTable<pbcfg::MapInitData>(assetsDir, "map_init_cfg"));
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

WorldTables& WorldTables::operator=(const WorldTables& other) {
    if (this != &other) {
        natureTypes = other.natureTypes;
        props = other.props;
        map = other.map;
        Index();
    }
    return *this;
}

void WorldTables::Index() {
    // The lookups point into the records, so they are rebuilt whenever the records are copied.
    natureByType.clear();
    propByType.clear();
    for (const auto& type : natureTypes.list()) {
        natureByType.try_emplace(type.type(), &type);
    }
    for (const auto& prop : props.list()) {
        propByType.try_emplace(prop.type(), &prop);
    }
}

const pbcfg::NatureResCfg* WorldTables::NatureType(pbcomm::EResType type) const {
    const auto found = natureByType.find(type);
    return found == natureByType.end() ? nullptr : found->second;
}

const pbcfg::PropCfg* WorldTables::Prop(std::int32_t type) const {
    const auto found = propByType.find(type);
    return found == propByType.end() ? nullptr : found->second;
}

}  // namespace sw
