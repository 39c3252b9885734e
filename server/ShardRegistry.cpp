#include "server/ShardRegistry.h"

#include "server/ServerLog.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <utility>

namespace sw {

namespace {

// Taken while a shard checks the rooms of the fresh shards and registers, so two shards
// starting at once with the same room cannot both pass the check.
constexpr const char* RegisterLock = "SELECT pg_advisory_xact_lock(7315604022)";

// An integer[] parameter in PostgreSQL's array syntax (made of numbers only).
std::string RoomArray(const std::vector<std::int32_t>& rooms) {
    std::string text = "{";
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        text += (i > 0 ? "," : "") + std::to_string(rooms[i]);
    }
    return text + "}";
}

double Seconds(std::chrono::milliseconds duration) { return std::chrono::duration<double>(duration).count(); }

}  // namespace

std::unique_ptr<ShardRegistry> ShardRegistry::Open(const std::string& connection, ShardAddress self,
                                                   std::vector<std::int32_t> rooms, PlayersOnline players,
                                                   ShardTiming timing) {
    std::unique_ptr<ShardRegistry> registry(
        new ShardRegistry(connection, std::move(self), std::move(rooms), std::move(players), timing));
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
                             PlayersOnline players, ShardTiming timing)
    : connection(std::move(connection)),
      self(std::move(self)),
      rooms(std::move(rooms)),
      players(std::move(players)),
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
            "WHERE heartbeat > now() - make_interval(secs => $1::double precision) AND rooms && $2::integer[]",
            Seconds(timing.Stale), RoomArray(rooms));
        if (!taken.empty()) {
            why = "shard " + taken[0][0].as<std::string>() + " (" + taken[0][1].as<std::string>() + ":" +
                  taken[0][2].as<std::string>() + ") already serves room(s) of " + taken[0][3].as<std::string>() +
                  "; give each shard rooms of its own (--first-room, --rooms)";
            return false;
        }
        const pqxx::row id = sql.exec_params1(
            "INSERT INTO shards (host, http_port, tcp_port, rooms, players) "
            "VALUES ($1, $2::integer, $3::integer, $4::integer[], $5::integer) RETURNING id",
            self.Host, self.HttpPort, self.TcpPort, RoomArray(rooms), static_cast<std::int32_t>(players()));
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
        bool forgotten = false;
        {
            pqxx::work sql(*db);
            const auto online = static_cast<std::int32_t>(players());
            const pqxx::result renewed = sql.exec_params(
                "UPDATE shards SET heartbeat = now(), players = $2::integer WHERE id = $1::bigint", self.Id, online);
            forgotten = renewed.affected_rows() == 0;
        }
        if (forgotten) {
            // Forgotten while this shard could not beat (the database was away): join again.
            std::string why;
            if (!Register(why)) {
                ServerLog::Error("shard registry: joining the cluster again failed: " + why);
                return false;
            }
            ServerLog::Info("joined the cluster again as shard " + std::to_string(self.Id));
        }
        {
            pqxx::work sql(*db);
            const auto online = static_cast<std::int32_t>(players());
            sql.exec_params0("UPDATE shards SET heartbeat = now(), players = $2::integer WHERE id = $1::bigint",
                             self.Id, online);
            sql.exec_params0("DELETE FROM shards WHERE heartbeat < now() - make_interval(secs => $1::double precision)",
                             Seconds(timing.Forget));
            for (const pqxx::row& row :
                 sql.exec_params("SELECT id, host, http_port, tcp_port, players FROM shards "
                                 "WHERE heartbeat > now() - make_interval(secs => $1::double precision) ORDER BY id",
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
        std::lock_guard lock(mutex);
        fresh = std::move(found);
        sentSinceBeat.assign(fresh.size(), 0);
        beatAt = std::chrono::steady_clock::now();
        return true;
    } catch (const std::exception& error) {
        ServerLog::Error(std::string("shard registry: heartbeat failed: ") + error.what());
        if (db && !db->is_open()) {
            db.reset();
        }
        return false;
    }
}

ShardAddress ShardRegistry::Choose() {
    std::lock_guard lock(mutex);
    if (fresh.empty() || std::chrono::steady_clock::now() - beatAt > timing.Stale) {
        return self;  // alone, or this shard's own view is too old to send anyone elsewhere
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
