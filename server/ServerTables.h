// The configuration tables the server plays by, read from the built content pack (the binary
// table assets under "Config/", the same files the client ships). A table that is missing or
// does not parse is logged and replaced by built-in defaults, so a bare server still runs.
#pragma once

#include "PbCfg.pb.h"
#include "pbcomm.pb.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

class ServerTables {
public:
    // Built-in defaults for every table.
    ServerTables();

    // Reads "global_cfg", "role_cfg" and "room_cfg" from `assetsDir`/Config.
    static ServerTables Load(const std::filesystem::path& assetsDir);

    // The bytes of the table asset `name` (the file of that name, with or without an
    // extension), or nullopt when there is none. For server-only records read by room logic.
    static std::optional<std::string> ReadAsset(const std::filesystem::path& assetsDir,
                                                std::string_view name);

    pbcfg::GlobalConfig Global;
    pbcfg::RoleCfg Role;
    pbcfg::RoomCfgMap RoomTypes;

    // The human level record for an online time in seconds: the first record whose minute
    // range holds it, else the record of the highest level (the client picks the same way).
    const pbcfg::RoleLevelCfg& LevelFor(float onlineTimeSeconds) const;
    // The room configuration of a game type, or nullptr.
    const pbcfg::RoomCfg* RoomType(pbcomm::EGameType type) const;

private:
    pbcfg::RoleLevelCfg fallbackLevel;
};

}  // namespace sw
