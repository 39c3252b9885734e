// The account store in a PostgreSQL database (libpqxx), which several server processes share.
// The schema is created and migrated when the store connects: a table schema_version holds the
// number of migrations applied, each step runs in the transaction that raises it, under an
// advisory lock, so shards starting at once migrate once; a database of a newer schema than
// this server knows is refused. Client-supplied text (names, device fields, goods contents) is
// kept as bytes, so what the client sent comes back exactly and names compare byte for byte.
// Publishing and selling goods notify the other servers (channel ClusterEvents::Channel, sent
// when the transaction commits, never when it rolls back), so every market shows the same goods
// and a seller in play elsewhere is credited at once.
// A lost connection fails the work at hand (reported, as a failed write is) and is made again on
// the next use, at most once per back-off interval, which doubles up to 30 s while it fails.
#pragma once

#include "server/AccountStore.h"

#include <chrono>
#include <memory>
#include <string>

namespace pqxx {
class connection_base;
class nontransaction;
}  // namespace pqxx

namespace sw {

class PostgresAccountStore final : public AccountStore {
public:
    ~PostgresAccountStore() override;

    RegisterResult Register(const PlayerRecord& initial, const DeviceInfo& device) override;
    std::optional<PlayerRecord> FindByCookie(std::string_view cookie) override;
    std::optional<PlayerRecord> FindById(std::int64_t id) override;
    bool SavePlayer(const PlayerRecord& player) override;
    bool AddMail(std::int64_t playerId, std::int32_t prop, std::int32_t earn) override;
    std::vector<MailRecord> PendingMails(std::int64_t playerId) override;
    bool MarkDelivered(std::int64_t playerId, const std::vector<std::int64_t>& mailIds) override;
    std::optional<std::int64_t> PublishGoods(const PlayerRecord& seller, std::int32_t prop, std::int32_t count,
                                             std::int32_t price, const std::string& content) override;
    std::vector<GoodsRecord> UnsoldGoods() override;
    bool CompletePurchase(std::int64_t goodsId, const PlayerRecord& buyer, std::int64_t sellerId, std::int32_t prop,
                          std::int32_t earn) override;
    bool BeginBatch() override;
    bool CommitBatch() override;
    std::optional<std::string> TakeLease(std::int64_t playerId) override;
    bool TellReleased(std::int64_t playerId) override;
    std::vector<std::int64_t> LeasesHeldElsewhere(const std::vector<std::int64_t>& players) override;

    // The schema number this server writes (the count of its migrations).
    static int LatestSchema();

private:
    friend class AccountStore;  // OpenPostgres makes it
    PostgresAccountStore(std::string connection, std::string origin);

    // Connects (again) when there is no connection and the back-off allows it; false if there
    // is none to use.
    bool Connected();
    // Connects, migrates and prepares the statements; false (logged) on failure.
    bool Connect();
    // Forgets a connection that broke, so the next use makes a new one.
    void Lost(const std::exception& error);
    // Logs a failure of `what`; a broken connection is also forgotten.
    void Failed(const char* what, const std::exception& error);

    // One write, all or nothing: its own transaction, or a savepoint inside a batch.
    class Write;
    // The writes of SavePlayer and AddMail inside the caller's transaction.
    bool WritePlayer(pqxx::nontransaction& sql, const PlayerRecord& player);
    static void InsertMail(pqxx::nontransaction& sql, std::int64_t playerId, std::int32_t prop, std::int32_t earn);

    std::string connection;  // a secret (it may hold a password): never logged
    std::string origin;      // this server's name in the market's notifications
    std::unique_ptr<pqxx::connection_base> db;
    bool inBatch = false;
    std::chrono::steady_clock::time_point nextAttempt{};
    std::chrono::milliseconds backOff{0};
};

}  // namespace sw
