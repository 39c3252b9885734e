#include "server/ShardRegistry.h"

#include "server/ClusterEvents.h"
#include "server/PostgresArray.h"
#include "server/ServerLog.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <utility>

namespace sw {

namespace {

// Taken while a shard checks the rooms of the fresh shards and registers, so two shards
// starting at once with the same room cannot both pass the check.
constexpr const char* RegisterLock = "SELECT pg_advisory_xact_lock(7315604022)";

double Seconds(std::chrono::milliseconds duration) { return std::chrono::duration<double>(duration).count(); }

// A shard serves while its heartbeat is fresh (younger than $1 seconds) and, when it named its
// listening connection (ClusterEvents::ListenerName), while that connection is in the
// database: the database ends the connections of a process that is gone, so a killed shard
// drops out of discovery and frees its rooms at once instead of once its heartbeat is stale.
const std::string Live = "heartbeat > now() - make_interval(secs => $1::double precision) AND (listener IS NULL OR " +
                         ClusterEvents::ListeningSql("shards.listener") + ")";

// One discovery: the fresh shard of least load plus sent (ties to the lowest id) gets one more
// sent, in one statement. Two gates choosing at once may both pick the same shard, but each adds
// its own one (the row's lock orders the updates), so no send goes uncounted.
const std::string ChooseStatement = "UPDATE shards SET sent = sent + 1 WHERE id = (SELECT id FROM shards WHERE " +
                                    Live +
                                    " ORDER BY players + sent, id LIMIT 1) "
                                    "RETURNING id, host, http_port, tcp_port, players + sent";

// How long a discovery waits for the database (a row locked by a beat is held for milliseconds)
// before it answers from memory.
constexpr const char* DiscoveryTimeout = "SET statement_timeout = 1000";

}  // namespace

std::unique_ptr<ShardRegistry> ShardRegistry::Open(const std::string& connection, ShardAddress self,
                                                   std::vector<std::int32_t> rooms, Load load,
                                                   ShardTiming timing, std::string listener) {
    std::unique_ptr<ShardRegistry> registry(new ShardRegistry(connection, std::move(self), std::move(rooms),
                                                              std::move(load), timing, std::move(listener)));
    std::string why;
    if (!registry->Connect() || !registry->Register(why)) {
        if (!why.empty()) {
            ServerLog::Error("cannot join the cluster: " + why);
        }
        return nullptr;
    }
    ServerLog::Info("joined the cluster as shard " + std::to_string(registry->Id()));
    return registry;
}

ShardRegistry::ShardRegistry(std::string connection, ShardAddress self, std::vector<std::int32_t> rooms,
                             Load load, ShardTiming timing, std::string listener)
    : connection(std::move(connection)),
      self(std::move(self)),
      listener(std::move(listener)),
      rooms(std::move(rooms)),
      load(std::move(load)),
      timing(timing) {}

ShardRegistry::~ShardRegistry() { Stop(); }

bool ShardRegistry::Connect() {
    if (db && db->is_open()) {
        return true;
    }
    try {
        db = std::make_unique<pqxx::connection>(connection);
        return true;
    } catch (const std::exception& error) {
        db.reset();
        ServerLog::Error(std::string("shard registry: cannot reach the database: ") + error.what());
        return false;
    }
}

bool ShardRegistry::Register(std::string& why) {
    try {
        pqxx::work sql(*db);
        sql.exec(RegisterLock);
        const pqxx::result taken = sql.exec_params(
            "SELECT id, host, http_port, array_to_string(rooms, ',') FROM shards "
            "WHERE " + Live + " AND rooms && $2::integer[]",
            Seconds(timing.Stale), PostgresArray(rooms));
        if (!taken.empty()) {
            why = "shard " + taken[0][0].as<std::string>() + " (" + taken[0][1].as<std::string>() + ":" +
                  taken[0][2].as<std::string>() + ") already serves room(s) of " + taken[0][3].as<std::string>() +
                  "; give each shard rooms of its own (--first-room, --rooms)";
            return false;
        }
        const pqxx::row id = sql.exec_params1(
            "INSERT INTO shards (host, http_port, tcp_port, rooms, players, listener) "
            "VALUES ($1, $2::integer, $3::integer, $4::integer[], $5::integer, NULLIF($6::text, '')) RETURNING id",
            self.Host, self.HttpPort, self.TcpPort, PostgresArray(rooms), static_cast<std::int32_t>(load()), listener);
        sql.commit();
        self.Id = id[0].as<std::int64_t>();
        return true;
    } catch (const std::exception& error) {
        why = error.what();
        return false;
    }
}

void ShardRegistry::Start() {
    std::lock_guard lock(mutex);
    if (beating.joinable() || stopping) {
        return;
    }
    beating = std::thread([this] { Run(); });
}

void ShardRegistry::Run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        lock.unlock();
        Beat();
        lock.lock();
        wake.wait_for(lock, timing.Heartbeat, [this] { return stopping; });
    }
}

void ShardRegistry::Stop() {
    {
        std::lock_guard lock(mutex);
        if (stopping) {
            return;
        }
        stopping = true;
        wake.notify_all();
    }
    if (beating.joinable()) {
        beating.join();
    }
    if (self.Id == 0) {
        return;
    }
    // The connection may have been lost since the last beat without this shard noticing (it
    // shows as open until used): a lost one is made again once, so the row does not stay
    // behind and hold the rooms until it ages out.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Connect()) {
            return;
        }
        try {
            pqxx::work sql(*db);
            sql.exec_params0("DELETE FROM shards WHERE id = $1::bigint", self.Id);
            sql.commit();
            ServerLog::Info("left the cluster (shard " + std::to_string(self.Id) + ")");
            return;
        } catch (const pqxx::broken_connection& error) {
            db.reset();
            if (attempt > 0) {
                ServerLog::Error(std::string("shard registry: leaving the cluster failed: ") + error.what());
            }
        } catch (const std::exception& error) {
            ServerLog::Error(std::string("shard registry: leaving the cluster failed: ") + error.what());
            return;
        }
    }
}

bool ShardRegistry::Beat() {
    if (!Connect()) {
        return false;
    }
    try {
        std::vector<ShardAddress> found;
        // The sends made before the load is counted below: those players have connected by then.
        std::optional<std::int32_t> counted;
        {
            pqxx::nontransaction sql(*db);
            const pqxx::result row = sql.exec_params("SELECT sent FROM shards WHERE id = $1::bigint", self.Id);
            if (!row.empty()) {
                counted = row[0][0].as<std::int32_t>();
            }
        }
        if (!counted) {
            // Forgotten while this shard could not beat (the database was away): join again.
            std::string why;
            if (!Register(why)) {
                ServerLog::Error("shard registry: joining the cluster again failed: " + why);
                return false;
            }
            ServerLog::Info("joined the cluster again as shard " + std::to_string(self.Id));
            counted = 0;
        }
        {
            pqxx::work sql(*db);
            const auto online = static_cast<std::int32_t>(load());
            sql.exec_params0(
                "UPDATE shards SET heartbeat = now(), players = $2::integer, sent = greatest(sent - $3::integer, 0) "
                "WHERE id = $1::bigint",
                self.Id, online, *counted);
            sql.exec_params0("DELETE FROM shards WHERE heartbeat < now() - make_interval(secs => $1::double precision)",
                             Seconds(timing.Forget));
            for (const pqxx::row& row :
                 sql.exec_params("SELECT id, host, http_port, tcp_port, players + sent FROM shards "
                                 "WHERE " + Live + " ORDER BY id",
                                 Seconds(timing.Stale))) {
                ShardAddress shard;
                shard.Id = row[0].as<std::int64_t>();
                shard.Host = row[1].as<std::string>();
                shard.HttpPort = static_cast<std::uint16_t>(row[2].as<int>());
                shard.TcpPort = static_cast<std::uint16_t>(row[3].as<int>());
                shard.Players = row[4].as<std::int32_t>();
                found.push_back(std::move(shard));
            }
            sql.commit();
        }
        {
            std::lock_guard lock(mutex);
            fresh = std::move(found);
            sentSinceBeat.assign(fresh.size(), 0);
            beatAt = std::chrono::steady_clock::now();
        }
        OpenDiscovery();
        return true;
    } catch (const std::exception& error) {
        ServerLog::Error(std::string("shard registry: heartbeat failed: ") + error.what());
        if (db && !db->is_open()) {
            db.reset();
        }
        return false;
    }
}

void ShardRegistry::OpenDiscovery() {
    {
        std::lock_guard lock(discoveryMutex);
        if (discoveryDb) {
            return;
        }
    }
    try {
        auto made = std::make_unique<pqxx::connection>(connection);
        pqxx::nontransaction(*made).exec(DiscoveryTimeout);
        std::lock_guard lock(discoveryMutex);
        discoveryDb = std::move(made);
    } catch (const std::exception& error) {
        ServerLog::Error(std::string("shard registry: cannot open the discovery connection: ") + error.what());
    }
}

ShardAddress ShardRegistry::Choose() {
    bool alone = false;
    {
        std::lock_guard lock(mutex);
        if (fresh.empty() || std::chrono::steady_clock::now() - beatAt > timing.Stale) {
            return self;  // alone, or this shard's own view is too old to send anyone elsewhere
        }
        alone = fresh.size() == 1;
    }
    if (alone) {
        return ChooseFromMemory();  // the only fresh shard at the last beat: nothing to ask
    }
    if (const std::optional<ShardAddress> chosen = ChooseInDatabase()) {
        // Counted here too, so that a discovery answered from memory before the next beat
        // counts it.
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            if (fresh[i].Id == chosen->Id) {
                ++sentSinceBeat[i];
            }
        }
        return *chosen;
    }
    return ChooseFromMemory();
}

std::optional<ShardAddress> ShardRegistry::ChooseInDatabase() {
    std::lock_guard lock(discoveryMutex);
    if (!discoveryDb) {
        return std::nullopt;
    }
    try {
        pqxx::nontransaction sql(*discoveryDb);
        const pqxx::result row = sql.exec_params(ChooseStatement, Seconds(timing.Stale));
        if (row.empty()) {
            return std::nullopt;  // no fresh shard, not even this one: its beats are late
        }
        ShardAddress shard;
        shard.Id = row[0][0].as<std::int64_t>();
        shard.Host = row[0][1].as<std::string>();
        shard.HttpPort = static_cast<std::uint16_t>(row[0][2].as<int>());
        shard.TcpPort = static_cast<std::uint16_t>(row[0][3].as<int>());
        shard.Players = row[0][4].as<std::int32_t>();
        return shard;
    } catch (const std::exception& error) {
        // The next beat that reaches the database opens it again; until then, from memory.
        ServerLog::Error(std::string("shard registry: discovery answered from memory: ") + error.what());
        discoveryDb.reset();
        return std::nullopt;
    }
}

ShardAddress ShardRegistry::ChooseFromMemory() {
    std::lock_guard lock(mutex);
    if (fresh.empty()) {
        return self;
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < fresh.size(); ++i) {
        if (fresh[i].Players + sentSinceBeat[i] < fresh[best].Players + sentSinceBeat[best]) {
            best = i;
        }
    }
    ++sentSinceBeat[best];
    return fresh[best];
}

}  // namespace sw
