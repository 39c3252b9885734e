// The shards (server processes) that share one PostgreSQL database, as discovery sees them. Each
// shard has a row in the table `shards`: its address, ports, rooms and players online, and a
// heartbeat it renews every ShardTiming::Heartbeat from a thread of its own (with a connection of
// its own). Each beat also reads the shards whose heartbeat is fresh, so the gate answers from
// memory: Choose() names the least-loaded of them (players online, plus the players this gate
// sent there since the last beat, so a burst of new players does not all go to one shard; ties
// to the lowest id). Alone, or when its own beats have failed for longer than ShardTiming::Stale,
// a shard names itself. A shard that stops cleanly deletes its row; one that died stops being
// fresh and its row is deleted by the next shard beating after ShardTiming::Forget.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pqxx {
class connection_base;
}  // namespace pqxx

namespace sw {

struct ShardTiming {
    std::chrono::milliseconds Heartbeat{2000};  // between beats
    std::chrono::milliseconds Stale{10000};     // a heartbeat older than this is not fresh
    std::chrono::milliseconds Forget{60000};    // a row whose heartbeat is older is deleted
};

struct ShardAddress {
    std::int64_t Id = 0;
    std::string Host;
    std::uint16_t HttpPort = 0;
    std::uint16_t TcpPort = 0;
    std::int32_t Players = 0;
};

class ShardRegistry {
public:
    using PlayersOnline = std::function<std::size_t()>;  // any thread

    // Registers `self` (Id unused) serving `rooms`; nullptr (logged) when the database cannot be
    // reached or a fresh shard already serves one of the rooms (room ids are unique across the
    // cluster). Nothing beats until Start.
    static std::unique_ptr<ShardRegistry> Open(const std::string& connection, ShardAddress self,
                                               std::vector<std::int32_t> rooms, PlayersOnline players,
                                               ShardTiming timing = {});
    ~ShardRegistry();  // Stop
    ShardRegistry(const ShardRegistry&) = delete;
    ShardRegistry& operator=(const ShardRegistry&) = delete;

    // Beats every Heartbeat on a thread of its own, the first beat at once.
    void Start();
    // Ends the beats and deletes this shard's row. Idempotent.
    void Stop();
    // One beat now: renews this shard's row (registering it again if it was forgotten) and reads
    // the fresh shards. False (logged) when the database could not be reached.
    bool Beat();
    // Where the next new player goes (any thread).
    ShardAddress Choose();

    std::int64_t Id() const { return self.Id; }

private:
    ShardRegistry(std::string connection, ShardAddress self, std::vector<std::int32_t> rooms, PlayersOnline players,
                  ShardTiming timing);
    bool Connect();
    bool Register(std::string& why);
    void Run();

    const std::string connection;  // a secret: never logged
    ShardAddress self;
    const std::vector<std::int32_t> rooms;
    const PlayersOnline players;
    const ShardTiming timing;
    std::unique_ptr<pqxx::connection_base> db;  // the beating thread's (or Beat's caller's)

    std::mutex mutex;  // guards what follows
    std::condition_variable wake;
    bool stopping = false;
    std::vector<ShardAddress> fresh;
    std::vector<std::int32_t> sentSinceBeat;  // beside `fresh`
    std::chrono::steady_clock::time_point beatAt{};
    std::thread beating;
};

}  // namespace sw
