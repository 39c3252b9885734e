// The accounts of the server in SQLite: players (name, device, the player record), their
// sold-goods mails and their goods on the market. Write-ahead logging; every write is one
// transaction; every statement is prepared with bound parameters. The login cookie is 128
// random bits shown to the client as 32 hex digits; the database keeps only its BLAKE2b
// digest, so a copy of the file logs no one in. Every player row carries a version that each
// write raises; a save made from an older version is refused. A file of an older format is
// migrated when it opens (PRAGMA user_version counts the steps). Statements are prepared once
// per store and kept. A file that SQLite cannot read as a database is moved aside (kept as
// "<file>.damaged") and a fresh one is started, so a damaged file does not end every start of
// the server. One AccountStore is used from one thread (the server's database worker,
// AccountWorker); several stores (processes) may share a file.
#pragma once

#include "server/PlayerRecord.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace sw {

class SqlStatement;

struct DeviceInfo {
    std::string ID;
    std::string Name;
    std::string Model;
};

enum class ERegisterError { NameTaken, StoreFailed };

struct Registration {
    PlayerRecord Player;
    std::string Cookie;  // the secret: goes to the client once, never to a log
};

struct RegisterResult {
    std::optional<Registration> Ok;
    ERegisterError Error = ERegisterError::StoreFailed;
};

// A player's goods on the market: taken out of the seller's bag when published.
struct GoodsRecord {
    std::int64_t Id = 0;
    std::int64_t SellerId = 0;
    std::string SellerName;
    std::int32_t Prop = 0;
    std::int32_t Count = 0;
    std::int32_t Price = 0;  // gold for the whole lot
    std::string Content;
};

class AccountStore {
public:
    // Opens (and creates) the database; nullptr, with the reason logged, on failure.
    static std::unique_ptr<AccountStore> Open(const std::filesystem::path& file);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Creates a player named `initial.Name` with the values of `initial` and a fresh cookie.
    // The name must be free (names are unique, compared byte for byte).
    RegisterResult Register(const PlayerRecord& initial, const DeviceInfo& device);

    std::optional<PlayerRecord> FindByCookie(std::string_view cookie);
    std::optional<PlayerRecord> FindById(std::int64_t id);

    // Writes every value of the record (found by Id) and raises the row's version by one; false
    // (logged) when it failed, or when the stored row is no longer at the record's version
    // (someone wrote it since the record was read: the save is stale and would undo that).
    bool SavePlayer(const PlayerRecord& player);

    bool AddMail(std::int64_t playerId, std::int32_t prop, std::int32_t earn);
    // Mails not yet delivered, oldest first.
    std::vector<MailRecord> PendingMails(std::int64_t playerId);
    // Marks mails as delivered (they are not sent again); only mails of `playerId` are touched.
    bool MarkDelivered(std::int64_t playerId, const std::vector<std::int64_t>& mailIds);

    // Market. Every record written here is checked and versioned as by SavePlayer.
    // Publishing writes the seller's record (its bag already without the goods) and the
    // listing in one transaction; the listing's id, or nullopt (nothing written).
    std::optional<std::int64_t> PublishGoods(const PlayerRecord& seller, std::int32_t prop, std::int32_t count,
                                             std::int32_t price, const std::string& content);
    // Every unsold listing, in the order they were published.
    std::vector<GoodsRecord> UnsoldGoods();
    // A purchase in one transaction: the goods are marked sold (only if they still are for
    // sale), the buyer's record is written (paid, with the goods in its bag), the seller's
    // stored gold is raised by `earn` (never beyond int32; in SQL, so it adds to whatever the
    // row holds, and raises its version) and the seller gets the sale's mail.
    // False: nothing of it happened.
    bool CompletePurchase(std::int64_t goodsId, const PlayerRecord& buyer, std::int64_t sellerId, std::int32_t prop,
                          std::int32_t earn);

    // Group commit: between BeginBatch and CommitBatch every write above is a savepoint inside
    // one transaction, and CommitBatch makes them durable together (one disk sync). BeginBatch
    // is false when a transaction could not be begun; the writes then commit one by one.
    // CommitBatch is false (everything rolled back) when the batch did not become durable.
    bool BeginBatch();
    bool CommitBatch();

    static std::string NewCookie();

private:
    explicit AccountStore(sqlite3* db);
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
