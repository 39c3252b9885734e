// Everything the server is told at start: where to listen, where its state lives, which client
// versions it takes, and which rooms the lobby offers. The program fills it from its command
// line; the integrated mode fills it in code (ports 0: any free loopback port).
#pragma once

#include "server/FloodLimits.h"
#include "server/GateLimits.h"
#include "server/IdleLimits.h"
#include "platform/tcp/NetSimSettings.h"

#include "pbcomm.pb.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sw {

class ServerTables;

// One room of the lobby. MaxPlayers 0 takes the room type's MaxCount from room_cfg.
struct RoomSetting {
    std::int32_t ID = 0;
    pbcomm::EGameType Type = pbcomm::GTMelee;
    int MaxPlayers = 0;
};

struct ServerSettings {
    static constexpr std::uint16_t DefaultHttpPort = 18080;
    static constexpr std::uint16_t DefaultTcpPort = 18081;
    static constexpr std::size_t MaxRooms = 100;  // a full lobby list still fits one frame
    static constexpr int MaxRoomPlayers = 1000;
    static constexpr int DefaultRoomPlayers = 20;

    // Address both listeners bind to.
    std::string BindAddress = "127.0.0.1";
    // Host the gate names in its replies (discovery and game server address).
    std::string PublicHost = "127.0.0.1";
    std::uint16_t HttpPort = DefaultHttpPort;  // 0: any free port
    std::uint16_t TcpPort = DefaultTcpPort;    // 0: any free port

    std::filesystem::path DatabasePath = "shorewild-server.db";
    std::filesystem::path BugLogPath = "shorewild-bugs.log";
    // The built content pack; its Config/ folder holds the table assets.
    std::filesystem::path AssetsDir;

    // Lowest client version the TCP version check accepts.
    std::string MinVersion = "1.0";
    // Non-empty: the gate answers every version query with this maintenance notice.
    std::string Maintain;
    // Non-empty: the gate sends clients below MinVersion to this download page.
    std::string NewVersionUrl;

    // Gems a new player starts with, and the price of a restart in a room.
    int InitialGems = 20;
    int RestartGemCost = 5;

    // Idle connections are closed: one that has not passed the version check within the first,
    // and one that passed it but sent nothing (not even a ping) for the second.
    IdleLimits Idle;
    // What one connection and one address may send to the game server: the frame budget, and
    // registrations.
    FloodLimits Flood;
    // How the HTTP gate holds: workers, its queue, caps per address, the request deadline, the
    // error-report limit and the size of the error-report log.
    GateLimits Gate;

    // The lobby's rooms; empty: one room per room type of room_cfg, numbered from 1.
    std::vector<RoomSetting> Rooms;

    // The time the rooms play by, in seconds (never going back), read on the network thread;
    // empty: the steady clock. A caller that drives it by hand runs ticks with TickRooms.
    std::function<double()> RoomClock;

    // Set: every room's random stream starts from this seed and the room's id, so a room given
    // the same entries, packs and times rolls the same again (tests replay a room this way).
    // Empty: each room is seeded from std::random_device.
    std::optional<std::uint64_t> RoomSeed;

    // Set: a bad network on purpose between the server and every client: each connection's
    // frames both ways cross the network simulator (docs/net.md), each connection drawing from
    // its own stream of the seed.
    std::optional<NetSimSettings> NetSim;

    // The settings of a server run inside the client: loopback, any free ports, its database
    // and bug log in `profileDir`/server, the tables of `assetsDir`.
    static ServerSettings Integrated(const std::filesystem::path& profileDir,
                                     const std::filesystem::path& assetsDir);

    // Reads a rooms file: {"rooms": [{"id": 1, "type": "GTMelee" or 1, "maxPlayers": 20}]}.
    // nullopt, with the reason logged, when the file cannot be read or a room is invalid.
    static std::optional<std::vector<RoomSetting>> LoadRoomsFile(const std::filesystem::path& file);

    // The rooms in force: `Rooms`, or the defaults from the tables; MaxPlayers filled in.
    // nullopt (logged) when ids repeat, a value is out of range or there are too many rooms.
    std::optional<std::vector<RoomSetting>> ResolveRooms(const ServerTables& tables) const;
};

}  // namespace sw
