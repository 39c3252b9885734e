#include "server/ServerSettings.h"

#include "server/ServerLog.h"
#include "server/ServerTables.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace sw {

namespace {

std::optional<pbcomm::EGameType> GameTypeOf(const nlohmann::json& value) {
    if (value.is_string()) {
        pbcomm::EGameType type{};
        // Matches the exact enum value name, such as GTMelee.
        if (pbcomm::EGameType_Parse(value.get<std::string>(), &type)) {
            return type;
        }
        return std::nullopt;
    }
    // A number written as 1.0 is a float in JSON terms and is refused.
    if (value.is_number_integer()) {
        const auto number = value.get<long long>();
        // The range is tested before the cast to int; otherwise a large number could wrap round to
        // a valid game type.
        if (number >= INT32_MIN && number <= INT32_MAX &&
            pbcomm::EGameType_IsValid(static_cast<int>(number))) {
            return static_cast<pbcomm::EGameType>(number);
        }
    }
    return std::nullopt;
}

}  // namespace

ServerSettings ServerSettings::Integrated(const std::filesystem::path& profileDir,
                                          const std::filesystem::path& assetsDir) {
    ServerSettings settings;
    settings.BindAddress = "127.0.0.1";
    settings.PublicHost = "127.0.0.1";
    settings.HttpPort = 0;
    settings.TcpPort = 0;
    settings.DatabasePath = profileDir / "server" / "accounts.db";
    settings.BugLogPath = profileDir / "server" / "bugs.log";
    settings.AssetsDir = assetsDir;
    return settings;
}

bool ServerSettings::SetDatabase(const std::string& setting) {
    constexpr std::string_view sqlite = "sqlite:";
    if (setting.starts_with(sqlite) && setting.size() > sqlite.size()) {
        DatabasePath = setting.substr(sqlite.size());
        DatabaseUrl.clear();
        return true;
    }
    if (setting.starts_with("postgresql://") || setting.starts_with("postgres://")) {
        DatabaseUrl = setting;
        return true;
    }
    return false;
}

std::string ServerSettings::DatabaseName() const {
    return DatabaseUrl.empty() ? "sqlite:" + DatabasePath.string() : "postgresql";
}

std::optional<std::vector<RoomSetting>> ServerSettings::LoadRoomsFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        ServerLog::Error("cannot read rooms file " + file.string());
        return std::nullopt;
    }
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value.
    const auto json = nlohmann::json::parse(in, nullptr, false);
    // The order matters: json is const, and indexing a const object by a key it lacks is
    // undefined, so contains has to come before each index.
    if (json.is_discarded() || !json.is_object() || !json.contains("rooms") || !json["rooms"].is_array()) {
        ServerLog::Error("rooms file " + file.string() + " is not {\"rooms\": [...]}");
        return std::nullopt;
    }
    std::vector<RoomSetting> rooms;
    for (const auto& entry : json["rooms"]) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer() ||
            !entry.contains("type")) {
            ServerLog::Error("rooms file: each room needs an integer \"id\" and a \"type\"");
            return std::nullopt;
        }
        const auto type = GameTypeOf(entry["type"]);
        if (!type) {
            ServerLog::Error("rooms file: unknown game type " + entry["type"].dump());
            return std::nullopt;
        }
        const auto id = entry["id"].get<long long>();
        // An entry without maxPlayers keeps 0, which ResolveRooms later replaces with the room
        // type's count.
        long long maxPlayers = 0;
        if (entry.contains("maxPlayers")) {
            if (!entry["maxPlayers"].is_number_integer()) {
                ServerLog::Error("rooms file: \"maxPlayers\" must be an integer");
                return std::nullopt;
            }
            maxPlayers = entry["maxPlayers"].get<long long>();
        }
        // Checked while both are still long long, so the narrowing casts below cannot change a
        // value.
        if (id < 1 || id > INT32_MAX || maxPlayers < 0 || maxPlayers > MaxRoomPlayers) {
            ServerLog::Error("rooms file: room " + std::to_string(id) + " is out of range");
            return std::nullopt;
        }
        rooms.push_back({static_cast<std::int32_t>(id), *type, static_cast<int>(maxPlayers)});
    }
    return rooms;
}

std::optional<std::vector<RoomSetting>> ServerSettings::ResolveRooms(const ServerTables& tables) const {
    std::vector<RoomSetting> rooms = Rooms;
    if (rooms.empty()) {
        std::int32_t id = FirstRoomId;
        for (const auto& type : tables.RoomTypes.list()) {
            if (id == INT32_MAX) {
                ServerLog::Error("the first room id leaves no room for the default rooms");
                return std::nullopt;
            }
            rooms.push_back({id++, type.type(), 0});
        }
    }
    if (rooms.size() > MaxRooms) {
        ServerLog::Error("too many rooms: " + std::to_string(rooms.size()) + " (at most " +
                         std::to_string(MaxRooms) + ")");
        return std::nullopt;
    }
    std::set<std::int32_t> ids;
    for (auto& room : rooms) {
        if (room.ID < 1 || !ids.insert(room.ID).second) {
            ServerLog::Error("room id " + std::to_string(room.ID) + " is not positive or repeats");
            return std::nullopt;
        }
        if (room.MaxPlayers < 0 || room.MaxPlayers > MaxRoomPlayers) {
            ServerLog::Error("room " + std::to_string(room.ID) + ": player count out of range");
            return std::nullopt;
        }
        if (!tables.RoomType(room.Type)) {
            ServerLog::Error("room " + std::to_string(room.ID) + ": game type " +
                             pbcomm::EGameType_Name(room.Type) +
                             " has no room_cfg record (the client could not list it)");
            return std::nullopt;
        }
        if (room.MaxPlayers == 0) {
            const int configured = tables.RoomType(room.Type)->maxcount();
            room.MaxPlayers =
                configured > 0 && configured <= MaxRoomPlayers ? configured : DefaultRoomPlayers;
        }
    }
    return rooms;
}

}  // namespace sw
