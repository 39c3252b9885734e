// The account store in an SQLite file: the embedded default, which needs nothing else. Write-
// ahead logging, synchronous=FULL; every statement is prepared once per store and kept. A file
// of an older format is migrated when it opens (PRAGMA user_version counts the steps); one of a
// newer format is refused. A file that SQLite cannot read as a database is moved aside (kept as
// "<file>.damaged") and a fresh one is started, so a damaged file does not end every start of
// the server. Several processes may share a file.
#pragma once

#include "server/AccountStore.h"

#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;

namespace sw {

class SqlStatement;

class SqliteAccountStore final : public AccountStore {
public:
    ~SqliteAccountStore() override;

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

private:
    friend class AccountStore;  // Open makes it
    explicit SqliteAccountStore(sqlite3* db);
    // The prepared statement for `sql`, made on first use; an inert one (logged, Ok() false)
    // when it does not prepare.
    SqlStatement& Cached(const std::string& sql);
    // The writes of SavePlayer and AddMail without a transaction of their own.
    bool WritePlayer(const PlayerRecord& player);
    bool InsertMail(std::int64_t playerId, std::int32_t prop, std::int32_t earn);

    sqlite3* db;
    std::unordered_map<std::string, std::unique_ptr<SqlStatement>> statements;
    std::unique_ptr<SqlStatement> failedStatement;  // the last one that did not prepare
};

}  // namespace sw
