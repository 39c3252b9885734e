// The shards (server processes) that share one PostgreSQL database, as discovery sees them. Each
// shard has a row in the table `shards`: its address, ports, rooms, load, the players gates sent
// it since (`sent`), and a heartbeat it renews every ShardTiming::Heartbeat from a thread of its
// own (with a connection of its own).
//
// A shard's load is its open game connections: the players in play and those still logging in
// or registering (a login may wait seconds for another shard to give up the account's lease), so
// a player counts from its connection on. Choose() names the fresh shard of least load plus sent (ties to the lowest id)
// and adds one to its `sent`, in one statement on a connection of its own: every gate of the
// cluster counts every gate's sends at once, so a burst of players through several gates, or
// reconnects arriving over a few beats, spread instead of all going to the emptiest shard. A
// shard's beat takes off its `sent` what had been sent before it counted its connections (those
// players have connected by then: a gate's answer is followed by the connection at once).
//
// When the database does not answer a discovery, Choose() answers from memory: the shards read at
// the last beat (their load plus sent then) plus what this gate sent since. Alone, or when its own
// beats have failed for longer than ShardTiming::Stale, a shard names itself. A shard that stops
// cleanly deletes its row; one that died stops being fresh and its row is deleted by the next
// shard beating after ShardTiming::Forget.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
    std::int32_t Players = 0;  // its load (open game connections) plus the players sent to it
};

class ShardRegistry {
public:
    using Load = std::function<std::size_t()>;  // the shard's open game connections; any thread

    // Registers `self` (Id unused) serving `rooms`; nullptr (logged) when the database cannot be
    // reached or a live shard already serves one of the rooms (room ids are unique across the
    // cluster). `listener` names the shard's listening connection (ClusterEvents::ListenerName):
    // the shard is live while its heartbeat is fresh and that connection is in the database, so a
    // killed shard is passed over, and its rooms are free, at once. Without one, the heartbeat
    // alone. Nothing beats until Start.
    static std::unique_ptr<ShardRegistry> Open(const std::string& connection, ShardAddress self,
                                               std::vector<std::int32_t> rooms, Load load,
                                               ShardTiming timing = {}, std::string listener = {});
    ~ShardRegistry();  // Stop
    ShardRegistry(const ShardRegistry&) = delete;
    ShardRegistry& operator=(const ShardRegistry&) = delete;

    // Beats every Heartbeat on a thread of its own, the first beat at once.
    void Start();
    // Ends the beats and deletes this shard's row. Idempotent.
    void Stop();
    // One beat now: renews this shard's row with its load (registering it again if it was
    // forgotten), takes off its `sent` what was sent before the load was counted, and reads the
    // fresh shards. False (logged) when the database could not be reached.
    bool Beat();
    // Where the next new player goes, counted in the chosen shard's `sent` (any thread).
    ShardAddress Choose();

    std::int64_t Id() const { return self.Id; }

private:
    ShardRegistry(std::string connection, ShardAddress self, std::vector<std::int32_t> rooms, Load load,
                  ShardTiming timing, std::string listener);
    bool Connect();
    bool Register(std::string& why);
    void Run();
    // Opens the discovery connection if it is not open (the beating thread, after a beat that
    // reached the database: a discovery never waits for a connection to be made).
    void OpenDiscovery();
    // The least-loaded fresh shard as the database counts it, its `sent` raised; nothing when
    // the database did not answer (the discovery connection is then closed until the next beat).
    std::optional<ShardAddress> ChooseInDatabase();
    ShardAddress ChooseFromMemory();

    const std::string connection;  // a secret: never logged
    ShardAddress self;
    const std::string listener;  // empty: none
    const std::vector<std::int32_t> rooms;
    const Load load;
    const ShardTiming timing;
    std::unique_ptr<pqxx::connection_base> db;  // the beating thread's (or Beat's caller's)

    std::mutex discoveryMutex;  // guards discoveryDb; held while a discovery asks the database
    std::unique_ptr<pqxx::connection_base> discoveryDb;

    std::mutex mutex;  // guards what follows
    std::condition_variable wake;
    bool stopping = false;
    std::vector<ShardAddress> fresh;
    std::vector<std::int32_t> sentSinceBeat;  // beside `fresh`
    std::chrono::steady_clock::time_point beatAt{};
    std::thread beating;
};

}  // namespace sw
