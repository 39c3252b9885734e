#include "server/AccountStore.h"

#include "platform/store/SqlStatement.h"
#include "server/ServerLog.h"

#include <sodium.h>
#include <sqlite3.h>

#include <array>

namespace sw {

namespace {

constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS players (
    id           INTEGER PRIMARY KEY,
    name         TEXT    NOT NULL UNIQUE,
    cookie_hash  BLOB    NOT NULL UNIQUE,
    device_id    TEXT    NOT NULL,
    device_name  TEXT    NOT NULL,
    device_model TEXT    NOT NULL,
    gold         INTEGER NOT NULL,
    gem          INTEGER NOT NULL,
    online_time  REAL    NOT NULL,
    cur_blood    REAL    NOT NULL,
    space_id     INTEGER NOT NULL,
    hunger       REAL    NOT NULL,
    thirst       REAL    NOT NULL,
    bag          BLOB    NOT NULL,
    created_at   INTEGER NOT NULL DEFAULT (strftime('%s', 'now'))
);
CREATE TABLE IF NOT EXISTS mails (
    id        INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    prop      INTEGER NOT NULL,
    earn      INTEGER NOT NULL,
    delivered INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS mails_by_player ON mails(player_id, delivered);
CREATE TABLE IF NOT EXISTS goods (
    id        INTEGER PRIMARY KEY,
    seller_id INTEGER NOT NULL REFERENCES players(id),
    prop      INTEGER NOT NULL,
    count     INTEGER NOT NULL CHECK (count > 0),
    price     INTEGER NOT NULL CHECK (price > 0),
    content   TEXT    NOT NULL,
    sold      INTEGER NOT NULL DEFAULT 0,
    buyer_id  INTEGER REFERENCES players(id)
);
CREATE INDEX IF NOT EXISTS goods_for_sale ON goods(sold, seller_id, id);
)sql";

constexpr const char* PlayerColumns =
    "id, name, gold, gem, online_time, cur_blood, space_id, hunger, thirst, bag";

void ReportSqlFailure(std::string_view text) { ServerLog::Error("sql " + std::string(text)); }

// The account store's statements report their failures to the server log.
class Statement : public SqlStatement {
public:
    Statement(sqlite3* db, const std::string& sql) : SqlStatement(db, sql, ReportSqlFailure) {}
    Statement(sqlite3* db, const char* sql) : SqlStatement(db, sql, ReportSqlFailure) {}
};

bool Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        ServerLog::Error(std::string("sql failed: ") + (error ? error : "unknown error"));
        sqlite3_free(error);
        return false;
    }
    return true;
}

// BEGIN IMMEDIATE on construction; rolls back unless Commit() succeeded.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db(db), open(Exec(db, "BEGIN IMMEDIATE")) {}
    ~Transaction() {
        if (open) {
            Exec(db, "ROLLBACK");
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool Ok() const { return open; }
    bool Commit() {
        if (!open) {
            return false;
        }
        open = false;
        if (!Exec(db, "COMMIT")) {
            Exec(db, "ROLLBACK");
            return false;
        }
        return true;
    }

private:
    sqlite3* db;
    bool open;
};

using CookieHash = std::array<unsigned char, crypto_generichash_BYTES>;

CookieHash HashCookie(std::string_view cookie) {
    CookieHash hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(cookie.data()),
                       cookie.size(), nullptr, 0);
    return hash;
}

PlayerRecord ReadPlayer(const Statement& row) {
    PlayerRecord player;
    player.Id = row.Int(0);
    player.Name = row.Text(1);
    player.Gold = static_cast<std::int32_t>(row.Int(2));
    player.Gem = static_cast<std::int32_t>(row.Int(3));
    player.OnlineTime = static_cast<float>(row.Real(4));
    player.CurBlood = static_cast<float>(row.Real(5));
    player.SpaceID = static_cast<std::int32_t>(row.Int(6));
    player.Hunger = static_cast<float>(row.Real(7));
    player.Thirst = static_cast<float>(row.Real(8));
    player.BagData = row.Blob(9);
    return player;
}

}  // namespace

std::unique_ptr<AccountStore> AccountStore::Open(const std::filesystem::path& file) {
    if (sodium_init() < 0) {
        ServerLog::Error("libsodium failed to initialise");
        return nullptr;
    }
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        ServerLog::Error("cannot open account database " + file.string() + ": " +
                         (db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
    if (!Exec(db, "PRAGMA journal_mode=WAL") || !Exec(db, "PRAGMA foreign_keys=ON") ||
        !Exec(db, "PRAGMA synchronous=FULL") || !Exec(db, Schema)) {
        ServerLog::Error("cannot prepare account database " + file.string());
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<AccountStore>(new AccountStore(db));
}

AccountStore::AccountStore(sqlite3* db) : db(db) {}

AccountStore::~AccountStore() {
    sqlite3_close(db);
}

std::string AccountStore::NewCookie() {
    std::array<unsigned char, 16> bits{};
    randombytes_buf(bits.data(), bits.size());
    std::array<char, 2 * 16 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), bits.data(), bits.size());
    sodium_memzero(bits.data(), bits.size());
    return std::string(hex.data(), std::size_t{2} * 16);
}

RegisterResult AccountStore::Register(const PlayerRecord& initial, const DeviceInfo& device) {
    RegisterResult result;
    Transaction transaction(db);
    if (!transaction.Ok()) {
        return result;
    }
    {
        Statement taken(db, "SELECT 1 FROM players WHERE name = ?1");
        if (!taken.Ok()) {
            return result;
        }
        taken.BindText(1, initial.Name);
        if (taken.Step() == SQLITE_ROW) {
            result.Error = ERegisterError::NameTaken;
            return result;
        }
    }
    Registration registration{initial, NewCookie()};
    const CookieHash hash = HashCookie(registration.Cookie);
    Statement insert(db,
                     "INSERT INTO players (name, cookie_hash, device_id, device_name, "
                     "device_model, gold, gem, online_time, cur_blood, space_id, hunger, "
                     "thirst, bag) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    if (!insert.Ok()) {
        return result;
    }
    insert.BindText(1, initial.Name);
    insert.BindBlob(2, hash.data(), hash.size());
    insert.BindText(3, device.ID);
    insert.BindText(4, device.Name);
    insert.BindText(5, device.Model);
    insert.Bind(6, std::int64_t{initial.Gold});
    insert.Bind(7, std::int64_t{initial.Gem});
    insert.Bind(8, double{initial.OnlineTime});
    insert.Bind(9, double{initial.CurBlood});
    insert.Bind(10, std::int64_t{initial.SpaceID});
    insert.Bind(11, double{initial.Hunger});
    insert.Bind(12, double{initial.Thirst});
    insert.BindBlob(13, initial.BagData.data(), initial.BagData.size());
    const int rc = insert.Step();
    if (rc != SQLITE_DONE) {
        // A racing writer on the same file may have taken the name after the check.
        if (rc == SQLITE_CONSTRAINT) {
            result.Error = ERegisterError::NameTaken;
        }
        return result;
    }
    registration.Player.Id = sqlite3_last_insert_rowid(db);
    if (!transaction.Commit()) {
        return result;
    }
    result.Ok = std::move(registration);
    return result;
}

std::optional<PlayerRecord> AccountStore::FindByCookie(std::string_view cookie) {
    const CookieHash hash = HashCookie(cookie);
    Statement query(
        db, (std::string("SELECT ") + PlayerColumns + " FROM players WHERE cookie_hash = ?1").c_str());
    if (!query.Ok()) {
        return std::nullopt;
    }
    query.BindBlob(1, hash.data(), hash.size());
    if (query.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return ReadPlayer(query);
}

std::optional<PlayerRecord> AccountStore::FindById(std::int64_t id) {
    Statement query(db, (std::string("SELECT ") + PlayerColumns + " FROM players WHERE id = ?1").c_str());
    if (!query.Ok()) {
        return std::nullopt;
    }
    query.Bind(1, id);
    if (query.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return ReadPlayer(query);
}

bool AccountStore::SavePlayer(const PlayerRecord& player) {
    Transaction transaction(db);
    return transaction.Ok() && WritePlayer(player) && transaction.Commit();
}

bool AccountStore::WritePlayer(const PlayerRecord& player) {
    Statement update(db,
                     "UPDATE players SET gold = ?2, gem = ?3, online_time = ?4, cur_blood = ?5, "
                     "space_id = ?6, hunger = ?7, thirst = ?8, bag = ?9 WHERE id = ?1");
    if (!update.Ok()) {
        return false;
    }
    update.Bind(1, player.Id);
    update.Bind(2, std::int64_t{player.Gold});
    update.Bind(3, std::int64_t{player.Gem});
    update.Bind(4, double{player.OnlineTime});
    update.Bind(5, double{player.CurBlood});
    update.Bind(6, std::int64_t{player.SpaceID});
    update.Bind(7, double{player.Hunger});
    update.Bind(8, double{player.Thirst});
    update.BindBlob(9, player.BagData.data(), player.BagData.size());
    if (update.Step() != SQLITE_DONE || sqlite3_changes(db) != 1) {
        ServerLog::Error("saving player " + std::to_string(player.Id) + " failed");
        return false;
    }
    return true;
}

bool AccountStore::AddMail(std::int64_t playerId, std::int32_t prop, std::int32_t earn) {
    Transaction transaction(db);
    return transaction.Ok() && InsertMail(playerId, prop, earn) && transaction.Commit();
}

bool AccountStore::InsertMail(std::int64_t playerId, std::int32_t prop, std::int32_t earn) {
    Statement insert(db, "INSERT INTO mails (player_id, prop, earn) VALUES (?1, ?2, ?3)");
    if (!insert.Ok()) {
        return false;
    }
    insert.Bind(1, playerId);
    insert.Bind(2, std::int64_t{prop});
    insert.Bind(3, std::int64_t{earn});
    return insert.Step() == SQLITE_DONE;
}

namespace {

constexpr const char* GoodsColumns =
    "goods.id, goods.seller_id, players.name, goods.prop, goods.count, goods.price, goods.content, goods.sold";

GoodsRecord ReadGoods(const Statement& row) {
    GoodsRecord goods;
    goods.Id = row.Int(0);
    goods.SellerId = row.Int(1);
    goods.SellerName = row.Text(2);
    goods.Prop = static_cast<std::int32_t>(row.Int(3));
    goods.Count = static_cast<std::int32_t>(row.Int(4));
    goods.Price = static_cast<std::int32_t>(row.Int(5));
    goods.Content = row.Text(6);
    goods.Sold = row.Int(7) != 0;
    return goods;
}

}  // namespace

std::optional<std::int64_t> AccountStore::PublishGoods(const PlayerRecord& seller, std::int32_t prop,
                                                       std::int32_t count, std::int32_t price,
                                                       const std::string& content) {
    Transaction transaction(db);
    if (!transaction.Ok() || !WritePlayer(seller)) {
        return std::nullopt;
    }
    Statement insert(db, "INSERT INTO goods (seller_id, prop, count, price, content) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!insert.Ok()) {
        return std::nullopt;
    }
    insert.Bind(1, seller.Id);
    insert.Bind(2, std::int64_t{prop});
    insert.Bind(3, std::int64_t{count});
    insert.Bind(4, std::int64_t{price});
    insert.BindText(5, content);
    if (insert.Step() != SQLITE_DONE) {
        return std::nullopt;
    }
    const std::int64_t id = sqlite3_last_insert_rowid(db);
    if (!transaction.Commit()) {
        return std::nullopt;
    }
    return id;
}

std::optional<GoodsRecord> AccountStore::FindGoods(std::int64_t id) {
    Statement query(db, std::string("SELECT ") + GoodsColumns +
                            " FROM goods JOIN players ON players.id = goods.seller_id WHERE goods.id = ?1");
    if (!query.Ok()) {
        return std::nullopt;
    }
    query.Bind(1, id);
    if (query.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return ReadGoods(query);
}

std::vector<GoodsRecord> AccountStore::ListGoods(std::int64_t sellerId, int offset, int limit) {
    std::vector<GoodsRecord> out;
    Statement query(db, std::string("SELECT ") + GoodsColumns +
                            " FROM goods JOIN players ON players.id = goods.seller_id WHERE goods.sold = 0 AND "
                            "(?1 = 0 OR goods.seller_id = ?1) ORDER BY goods.id LIMIT ?2 OFFSET ?3");
    if (!query.Ok()) {
        return out;
    }
    query.Bind(1, sellerId);
    query.Bind(2, std::int64_t{limit});
    query.Bind(3, std::int64_t{offset});
    while (query.Step() == SQLITE_ROW) {
        out.push_back(ReadGoods(query));
    }
    return out;
}

int AccountStore::CountGoods(std::int64_t sellerId) {
    Statement query(db, "SELECT COUNT(*) FROM goods WHERE sold = 0 AND (?1 = 0 OR seller_id = ?1)");
    if (!query.Ok()) {
        return 0;
    }
    query.Bind(1, sellerId);
    return query.Step() == SQLITE_ROW ? static_cast<int>(query.Int(0)) : 0;
}

bool AccountStore::CompletePurchase(std::int64_t goodsId, const PlayerRecord& buyer, std::int64_t sellerId,
                                    const PlayerRecord* onlineSeller, std::int32_t prop, std::int32_t earn) {
    Transaction transaction(db);
    if (!transaction.Ok()) {
        return false;
    }
    {
        Statement sold(db, "UPDATE goods SET sold = 1, buyer_id = ?2 WHERE id = ?1 AND sold = 0 AND seller_id = ?3");
        if (!sold.Ok()) {
            return false;
        }
        sold.Bind(1, goodsId);
        sold.Bind(2, buyer.Id);
        sold.Bind(3, sellerId);
        if (sold.Step() != SQLITE_DONE || sqlite3_changes(db) != 1) {
            return false;  // sold meanwhile, or gone
        }
    }
    if (!WritePlayer(buyer)) {
        return false;
    }
    if (onlineSeller) {
        if (!WritePlayer(*onlineSeller)) {
            return false;
        }
    } else {
        Statement credit(db, "UPDATE players SET gold = gold + ?2 WHERE id = ?1 AND gold + ?2 <= 2147483647");
        if (!credit.Ok()) {
            return false;
        }
        credit.Bind(1, sellerId);
        credit.Bind(2, std::int64_t{earn});
        if (credit.Step() != SQLITE_DONE || sqlite3_changes(db) != 1) {
            return false;
        }
    }
    return InsertMail(sellerId, prop, earn) && transaction.Commit();
}

std::vector<MailRecord> AccountStore::PendingMails(std::int64_t playerId) {
    std::vector<MailRecord> mails;
    Statement query(db,
                    "SELECT id, prop, earn FROM mails WHERE player_id = ?1 AND delivered = 0 "
                    "ORDER BY id");
    if (!query.Ok()) {
        return mails;
    }
    query.Bind(1, playerId);
    while (query.Step() == SQLITE_ROW) {
        mails.push_back(
            {query.Int(0), static_cast<std::int32_t>(query.Int(1)), static_cast<std::int32_t>(query.Int(2))});
    }
    return mails;
}

bool AccountStore::MarkDelivered(std::int64_t playerId, const std::vector<std::int64_t>& mailIds) {
    if (mailIds.empty()) {
        return true;
    }
    Transaction transaction(db);
    if (!transaction.Ok()) {
        return false;
    }
    Statement update(db, "UPDATE mails SET delivered = 1 WHERE id = ?1 AND player_id = ?2");
    if (!update.Ok()) {
        return false;
    }
    for (const std::int64_t id : mailIds) {
        update.Bind(1, id);
        update.Bind(2, playerId);
        if (update.Step() != SQLITE_DONE) {
            return false;
        }
        update.Reset();
    }
    return transaction.Commit();
}

}  // namespace sw
