/*
 * Loads the configuration tables over a set of built-in defaults. The constructor fills in every
 * table, Load lets ReadTable replace those whose asset can be read and parsed, and then refills
 * the level and room type lists if they came out empty. LevelFor and RoomType return references or
 * pointers into these tables, so the ServerTables object has to outlive their use.
 */
#include "server/ServerTables.h"

#include "server/ServerLog.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace sw {

namespace {

// Used when the content pack holds no room table: one room type of each kind of play.
constexpr struct {
    pbcomm::EGameType Type;
    const char* Name;
    int MaxCount;
} DefaultRoomTypes[] = {
    {pbcomm::GTMelee, "乱斗", 20},
    {pbcomm::GTTeam, "团队", 20},
    {pbcomm::GTHat, "帽子", 20},
};

// Leaves into untouched on failure, which is how the defaults already in it survive.
template <typename Record>
void ReadTable(const std::filesystem::path& assetsDir, std::string_view name, Record& into) {
    const auto bytes = ServerTables::ReadAsset(assetsDir, name);
    if (!bytes) {
        ServerLog::Error("table " + std::string(name) + " not found under " +
                         (assetsDir / "Config").string() + ", using defaults");
        return;
    }
    // Parsed into a separate record, because a failed parse can leave a message partly filled.
    Record parsed;
    if (!parsed.ParseFromString(*bytes)) {
        ServerLog::Error("table " + std::string(name) + " does not parse, using defaults");
        return;
    }
    into = std::move(parsed);
}

}  // namespace

ServerTables::ServerTables() {
    Global.set_initgold(100);
    Global.set_mallitemcountinpage(8);

    auto* level = Role.add_levelcfg();
    level->set_level(1);
    level->set_onlineminute(0);
    // So large that this single record covers any realistic online time.
    level->set_maxonlineminute(1e9f);
    level->set_maxblood(100);
    level->set_maxhunger(100);
    level->set_maxthirst(100);
    auto* zombie = Role.add_zombielevelcfgs();
    zombie->set_level(1);
    zombie->set_maxblood(150);
    // Kept apart from Role, which a loaded table replaces as a whole.
    fallbackLevel = *level;

    for (const auto& type : DefaultRoomTypes) {
        auto* room = RoomTypes.add_list();
        room->set_type(type.Type);
        room->set_name(type.Name);
        room->set_maxcount(type.MaxCount);
    }
}

ServerTables ServerTables::Load(const std::filesystem::path& assetsDir) {
    ServerTables tables;
    ReadTable(assetsDir, "global_cfg", tables.Global);
    ReadTable(assetsDir, "role_cfg", tables.Role);
    ReadTable(assetsDir, "room_cfg", tables.RoomTypes);
    // A table can parse well and still hold no records, so success in ReadTable is not enough.
    if (tables.Role.levelcfg_size() == 0) {
        ServerLog::Error("role_cfg has no level record, using the default level");
        *tables.Role.add_levelcfg() = tables.fallbackLevel;
    }
    if (tables.RoomTypes.list_size() == 0) {
        ServerLog::Error("room_cfg has no room type, using the default room types");
        tables.RoomTypes = ServerTables().RoomTypes;
    }
    return tables;
}

std::optional<std::string> ServerTables::ReadAsset(const std::filesystem::path& assetsDir,
                                                   std::string_view name) {
    const std::filesystem::path folder = assetsDir / "Config";
    std::filesystem::path found;
    std::error_code error;
    // An exact file name wins over one with an extension. The error code overloads make a missing
    // folder end in nullopt instead of an exception.
    if (std::filesystem::is_regular_file(folder / name, error)) {
        found = folder / name;
    } else {
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            // The stem is the name without its last extension: global_cfg.bin matches global_cfg,
            // while global_cfg.txtpb is passed over.
            if (it->is_regular_file(error) && it->path().stem() == name &&
                it->path().extension() != ".txtpb") {
                found = it->path();
                break;
            }
        }
    }
    if (found.empty()) {
        return std::nullopt;
    }
    std::ifstream in(found, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const pbcfg::RoleLevelCfg& ServerTables::LevelFor(float onlineTimeSeconds) const {
    const float minutes = onlineTimeSeconds / 60.0f;
    const pbcfg::RoleLevelCfg* highest = nullptr;
    for (const auto& level : Role.levelcfg()) {
        // The upper end is exclusive, so adjoining ranges do not overlap: with 0 to 2 and 2 to 5
        // minutes, 120 seconds is exactly 2 and takes the second.
        if (level.onlineminute() <= minutes && minutes < level.maxonlineminute()) {
            return level;
        }
        // Tracked in the same pass for times outside every range; on equal levels the earlier
        // record stays.
        if (!highest || level.level() > highest->level()) {
            highest = &level;
        }
    }
    // highest is null only when the list is empty.
    return highest ? *highest : fallbackLevel;
}

const pbcfg::RoomCfg* ServerTables::RoomType(pbcomm::EGameType type) const {
    // If a type is listed twice, the first record counts.
    for (const auto& room : RoomTypes.list()) {
        if (room.type() == type) {
            return &room;
        }
    }
    return nullptr;
}

}  // namespace sw
