// Runs the room worlds on the game server: registers the in-room commands (ReqGameData,
// ReqOperate, MakeProp and the market's MallRequest, PostGoods, MallBuy), hears the lobby's entries and leaves, and gives every room with players a fixed
// 20 Hz tick on the network thread; a room without players has no timer and sleeps.
#pragma once

#include "server/LatencyHistogram.h"
#include "server/room/Market.h"
#include "server/room/RoomWorld.h"
#include "server/room/WorldTables.h"

#include <asio.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sw {

class AccountWorker;
class GameServer;
class LiveRecords;
class Lobby;
class Session;
class ServerTables;

class RoomService {
public:
    using Clock = std::function<double()>;  // seconds, never going back
    static constexpr std::chrono::milliseconds TickPeriod{50};

    // Every reference must outlive the service; `clock` empty: the steady clock; `seed` empty:
    // every room seeded from std::random_device (ServerSettings::RoomSeed).
    RoomService(GameServer& server, Lobby& lobby, AccountWorker& accounts, LiveRecords& records,
                const ServerTables& tables, WorldTables world, Clock clock,
                std::optional<std::uint64_t> seed = std::nullopt);
    ~RoomService();
    RoomService(const RoomService&) = delete;
    RoomService& operator=(const RoomService&) = delete;

    // One tick of every room with players, now. Network thread only.
    void TickAll();
    // The market of every room. Network thread only.
    Market& GetMarket() { return *market; }

    // For the metrics, any thread: the rooms ticking now (those with players) and the wall time
    // of every timer tick.
    std::size_t ActiveRooms() const { return activeRooms.load(std::memory_order_relaxed); }
    const LatencyHistogram& TickTimes() const { return tickTimes; }
    static constexpr double TickBounds[] = {0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.035, 0.05, 0.1, 0.25};

    // The seed of room `roomId`'s random stream: derived from `seed` and the id (rooms of one
    // seed differ from each other), or drawn from std::random_device when there is no seed.
    static std::uint32_t RoomSeed(std::optional<std::uint64_t> seed, std::int32_t roomId);

private:
    struct LiveRoom {
        explicit LiveRoom(asio::io_context& io) : Timer(io) {}
        std::unique_ptr<RoomWorld> World;
        asio::steady_timer Timer;
        bool Ticking = false;
        // Wall milliseconds each timer tick took (the first MaxTickSamples), for the summary
        // logged when the service stops.
        std::vector<float> TickMs;
    };
    static constexpr std::size_t MaxTickSamples = 1'000'000;

    LiveRoom& RoomOf(std::int32_t id);
    // Queues the frames on the session's connection, found once, in order; a connection that
    // cannot take them all (its client does not read) is closed after the current call.
    void SendTo(std::uint64_t sessionId, protocol::EClientMsg cmd, std::span<const std::span<const std::uint8_t>> payloads);
    void RegisterMarket();
    // The room world of a session that is playing (in a room, asked for the game data, alive).
    RoomWorld* Playing(Session& session);
    void StartTicking(LiveRoom& room);
    void Arm(LiveRoom& room);

    GameServer& server;
    Lobby& lobby;
    AccountWorker& accounts;
    LiveRecords& records;
    const ServerTables& tables;
    WorldTables world;
    Clock clock;
    std::optional<std::uint64_t> seed;
    std::map<std::int32_t, LiveRoom> rooms;
    std::atomic<std::size_t> activeRooms{0};
    LatencyHistogram tickTimes{TickBounds};
    std::unique_ptr<Market> market;
};

}  // namespace sw
