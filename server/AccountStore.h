// The server's accounts behind one interface: players (name, device, the player record), their
// sold-goods mails and their goods on the market. Two back ends implement it: SQLite in a file
// of the server's own (the embedded default, SqliteAccountStore) and a PostgreSQL database that
// several server processes share (PostgresAccountStore). Both keep the same rules:
// - every write is one transaction; every value is bound as a parameter, never spliced into SQL;
// - the login cookie is 128 random bits shown to the client as 32 hex digits; the database keeps
//   only its BLAKE2b digest, so a copy of the database logs no one in;
// - every player row carries a version that each write raises; a save made from an older
//   version is refused;
// - the schema is created and migrated when the store opens; a database of a newer schema than
//   this server knows is refused (Open fails, the reason logged).
// One AccountStore is used from one thread (the server's database worker, AccountWorker);
// several stores (processes) may share a database.
#pragma once

#include "server/PlayerRecord.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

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
    // The SQLite back end: opens (and creates) the file; nullptr, with the reason logged, on
    // failure. ":memory:" is a private database in memory.
    static std::unique_ptr<AccountStore> Open(const std::filesystem::path& file);
    // The PostgreSQL back end: `connection` is a libpq connection string or URI
    // ("postgresql://user@host:port/db"); nullptr, with the reason logged (never the string
    // itself, which may hold a password), on failure. `origin` names this server in the market's
    // notifications (ClusterEvents), so it can pass over its own.
    static std::unique_ptr<AccountStore> OpenPostgres(const std::string& connection, const std::string& origin = "-");

    virtual ~AccountStore() = default;
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Creates a player named `initial.Name` with the values of `initial` and a fresh cookie.
    // The name must be free (names are unique, compared byte for byte).
    virtual RegisterResult Register(const PlayerRecord& initial, const DeviceInfo& device) = 0;

    virtual std::optional<PlayerRecord> FindByCookie(std::string_view cookie) = 0;
    virtual std::optional<PlayerRecord> FindById(std::int64_t id) = 0;

    // Writes every value of the record (found by Id) and raises the row's version by one; false
    // (logged) when it failed, or when the stored row is no longer at the record's version
    // (someone wrote it since the record was read: the save is stale and would undo that).
    virtual bool SavePlayer(const PlayerRecord& player) = 0;

    virtual bool AddMail(std::int64_t playerId, std::int32_t prop, std::int32_t earn) = 0;
    // Mails not yet delivered, oldest first.
    virtual std::vector<MailRecord> PendingMails(std::int64_t playerId) = 0;
    // Marks mails as delivered (they are not sent again); only mails of `playerId` are touched.
    virtual bool MarkDelivered(std::int64_t playerId, const std::vector<std::int64_t>& mailIds) = 0;

    // Market. Every record written here is checked and versioned as by SavePlayer.
    // Publishing writes the seller's record (its bag already without the goods) and the
    // listing in one transaction; the listing's id, or nullopt (nothing written).
    virtual std::optional<std::int64_t> PublishGoods(const PlayerRecord& seller, std::int32_t prop,
                                                     std::int32_t count, std::int32_t price,
                                                     const std::string& content) = 0;
    // Every unsold listing, in the order they were published.
    virtual std::vector<GoodsRecord> UnsoldGoods() = 0;
    // A purchase in one transaction: the goods are marked sold (only if they still are for
    // sale), the buyer's record is written (paid, with the goods in its bag), the seller's
    // stored gold is raised by `earn` (never beyond int32; in SQL, so it adds to whatever the
    // row holds, and raises its version) and the seller gets the sale's mail.
    // False: nothing of it happened.
    virtual bool CompletePurchase(std::int64_t goodsId, const PlayerRecord& buyer, std::int64_t sellerId,
                                  std::int32_t prop, std::int32_t earn) = 0;

    // Group commit: between BeginBatch and CommitBatch every write above is a savepoint inside
    // one transaction, and CommitBatch makes them durable together (one disk sync). BeginBatch
    // is false when a transaction could not be begun; the writes then commit one by one.
    // CommitBatch is false (everything rolled back) when the batch did not become durable.
    virtual bool BeginBatch() = 0;
    virtual bool CommitBatch() = 0;

    // One live session per account across the servers of a database. A login takes the
    // account's lease for this server; when another server held it and is still listening, its
    // name is returned and that server is told to save and close the account's session
    // (ClusterEvents "takeover"). A holder that is gone (no listening connection) cannot answer:
    // nullopt, and the stored record stands.
    // A server alone on its database (SQLite) has no lease to take: nullopt.
    virtual std::optional<std::string> TakeLease(std::int64_t playerId) {
        (void)playerId;
        return std::nullopt;
    }
    // Of `players` (accounts in play here), those whose lease another server holds now: taken
    // while this server could not hear the take-over (its listening connection was away).
    virtual std::vector<std::int64_t> LeasesHeldElsewhere(const std::vector<std::int64_t>& players) {
        (void)players;
        return {};
    }
    // Tells the servers that this one has saved and closed the account's session (ClusterEvents
    // "released"), once the write holding it commits. False (logged) on failure.
    virtual bool TellReleased(std::int64_t playerId) {
        (void)playerId;
        return true;
    }

    static std::string NewCookie();

protected:
    AccountStore() = default;

    using CookieHash = std::array<unsigned char, 32>;  // crypto_generichash_BYTES
    static CookieHash HashCookie(std::string_view cookie);
};

}  // namespace sw
