// The whole local server in one object: tables, account database, lobby, TCP game server and
// HTTP gate. The standalone program runs one; the client's integrated mode runs one in-process
// on loopback with ports 0 and reads the bound ports back. Start and Stop are called from one
// thread (the owner's); the server itself runs on its own threads.
#pragma once

#include "server/ServerSettings.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace sw {

class AccountStore;
class AccountWorker;
class ClusterEvents;
class GameServer;
class GateService;
class HttpGate;
class LiveRecords;
class Lobby;
class RoomService;
class ServerTables;
class ShardRegistry;

class LocalServer {
public:
    explicit LocalServer(ServerSettings settings);
    ~LocalServer();  // stops
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Loads the tables, opens the database and binds both ports. False, with the reason
    // logged and nothing left running, when any of it fails. A running server is left as is.
    bool Start();
    // Closes every connection, stops both listeners and closes the database. Idempotent.
    void Stop();

    bool IsRunning() const { return running; }
    // Closes the connections past their idle limits now (the server also does it by itself,
    // every Settings().Idle.CheckPeriod).
    void CloseIdleConnections();
    // The bound ports; 0 while not running.
    std::uint16_t HttpPort() const { return httpPort; }
    std::uint16_t TcpPort() const { return tcpPort; }
    // "host:port" of the HTTP gate, as a client stores it (discovery answers the same).
    std::string GateAddress() const;
    // "http://host:port", the web service base of discovery and error reports.
    std::string WebServiceBase() const;

    const ServerSettings& Settings() const { return settings; }
    // Opens the error-report log again by its name (BugLog::Reopen); the program's answer to
    // SIGHUP. False when it cannot be written or the server is not running.
    bool ReopenBugLog();
    // Frames the game server dropped beyond their connections' budgets since Start.
    std::uint64_t DroppedFrames() const;
    // The page /metrics serves (Prometheus text format); any thread while running.
    std::string Metrics() const;

    // Runs one tick of every room with players on the network thread and waits for it; for a
    // caller that drives ServerSettings::RoomClock. Does nothing while not running.
    void TickRooms();

private:
    ServerSettings settings;
    bool running = false;
    std::uint16_t httpPort = 0;
    std::uint16_t tcpPort = 0;
    std::size_t roomCount = 0;
    // Declared in the order they are built; destroyed the other way round.
    std::unique_ptr<ServerTables> tables;
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<GameServer> game;
    std::unique_ptr<AccountWorker> accounts;  // posts to game's context, works on store
    std::unique_ptr<LiveRecords> records;     // writes through accounts
    std::unique_ptr<Lobby> lobby;
    std::unique_ptr<RoomService> roomService;
    std::unique_ptr<GateService> gate;
    std::unique_ptr<ClusterEvents> events;  // with PostgreSQL: posts to game, works on roomService
    std::unique_ptr<HttpGate> http;
    // With a PostgreSQL database: this server as a shard of the cluster (after http: it needs
    // the bound ports). The gate's workers read it through `joined`.
    std::unique_ptr<ShardRegistry> shards;
    std::atomic<ShardRegistry*> joined{nullptr};
};

}  // namespace sw
