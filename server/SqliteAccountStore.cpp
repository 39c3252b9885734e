#include "server/SqliteAccountStore.h"

#include "platform/store/SqlStatement.h"
#include "server/ServerLog.h"

#include <sodium.h>
#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <iterator>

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
CREATE INDEX IF NOT EXISTS goods_for_sale ON goods(sold, id);
)sql";

// The changes since the first file format, in order; PRAGMA user_version counts those applied.
// The schema above stays the first format, so a file of any age ends up the same.
constexpr const char* Migrations[] = {
    // 1: the row's version, raised by every write of the player (a save of an older one is refused).
    "ALTER TABLE players ADD COLUMN version INTEGER NOT NULL DEFAULT 0",
};

constexpr const char* PlayerColumns =
    "id, name, gold, gem, online_time, cur_blood, space_id, hunger, thirst, bag, version";

void ReportSqlFailure(std::string_view text) { ServerLog::Error("sql " + std::string(text)); }

// A statement borrowed from the store's cache for one use: reset and unbound when it goes out
// of scope, so the next user finds it fresh. Preparing is the costly part of a short query, so
// each SQL text is prepared once per connection.
class Statement {
public:
    explicit Statement(SqlStatement& cached) : cached(cached) {}
    ~Statement() { cached.Reset(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return cached.Ok(); }
    void Bind(int index, std::int64_t value) { cached.Bind(index, value); }
    void Bind(int index, double value) { cached.Bind(index, value); }
    void BindText(int index, std::string_view value) { cached.BindText(index, value); }
    void BindBlob(int index, const void* data, std::size_t size) { cached.BindBlob(index, data, size); }
    int Step() { return cached.Step(); }
    void Reset() { cached.Reset(); }
    std::int64_t Int(int column) const { return cached.Int(column); }
    double Real(int column) const { return cached.Real(column); }
    std::string Text(int column) const { return cached.Text(column); }
    std::string Blob(int column) const { return cached.Blob(column); }

private:
    SqlStatement& cached;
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

// One write, all or nothing. On its own it is a BEGIN IMMEDIATE transaction; inside a batch
// (SqliteAccountStore::BeginBatch) it is a savepoint, so a failed write leaves the batch's other
// writes standing and the batch's one commit makes them all durable together.
class Transaction {
public:
    explicit Transaction(sqlite3* db)
        : db(db), nested(sqlite3_get_autocommit(db) == 0),
          open(Exec(db, nested ? "SAVEPOINT account_write" : "BEGIN IMMEDIATE")) {}
    ~Transaction() {
        if (open) {
            Exec(db, nested ? "ROLLBACK TO account_write; RELEASE account_write" : "ROLLBACK");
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
        if (!Exec(db, nested ? "RELEASE account_write" : "COMMIT")) {
            Exec(db, nested ? "ROLLBACK TO account_write; RELEASE account_write" : "ROLLBACK");
            return false;
        }
        return true;
    }

private:
    sqlite3* db;
    bool nested;
    bool open;
};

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
    player.Version = row.Int(10);
    return player;
}

// Accounts (cookie digests, players) are for the server alone: the database and its -wal/-shm
// files get mode 0600, including files left by older runs.
void KeepOwnerOnly(const std::filesystem::path& db) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        std::filesystem::path file = db;
        file += suffix;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec))) {
            std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::replace, ec);
        }
    }
}

}  // namespace

namespace {

struct Opened {
    sqlite3* Db = nullptr;
    bool Damaged = false;  // the file is not a database or fails its check: nothing to keep using
    std::string Error;
};

int UserVersion(sqlite3* db) {
    int version = -1;
    sqlite3_exec(
        db, "PRAGMA user_version",
        [](void* out, int, char** values, char**) {
            *static_cast<int*>(out) = values[0] ? std::atoi(values[0]) : 0;
            return 0;
        },
        &version, nullptr);
    return version;
}

// Brings a file of an older format up to date, each step in the transaction that counts it, so a
// file is never left half migrated. Another process opening the same file at once waits for the
// lock and then finds the step done.
bool Migrate(sqlite3* db, std::string& why) {
    constexpr int Latest = static_cast<int>(std::size(Migrations));
    while (true) {
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            why = std::string("migration failed: ") + sqlite3_errmsg(db);
            return false;
        }
        const int version = UserVersion(db);
        if (version < 0) {
            why = "migration failed: its format number cannot be read";
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        if (version > Latest) {
            // Written by a newer server: its rows may follow rules this one does not know.
            why = "its format " + std::to_string(version) + " is newer than this server's (" +
                  std::to_string(Latest) + "); start a server that knows it";
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        if (version == Latest) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            return true;
        }
        const std::string step =
            std::string(Migrations[version]) + "; PRAGMA user_version = " + std::to_string(version + 1);
        if (sqlite3_exec(db, step.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            why = std::string("migration failed: ") + sqlite3_errmsg(db);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
}

// Opens the file, sets the connection up and checks the file's structure.
Opened OpenDatabase(const std::filesystem::path& file) {
    Opened result;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const auto fail = [&](int code, std::string why) {
        result.Error = std::move(why);
        const int primary = code & 0xff;
        result.Damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
        sqlite3_close(db);
        return result;
    };
    if (rc != SQLITE_OK) {
        return fail(rc, db ? sqlite3_errmsg(db) : "out of memory");
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    for (const char* setup : {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON", "PRAGMA synchronous=FULL"}) {
        if ((rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr)) != SQLITE_OK) {
            return fail(rc, sqlite3_errmsg(db));
        }
    }
    std::string check;
    rc = sqlite3_exec(
        db, "PRAGMA quick_check",
        [](void* out, int, char** values, char**) {
            auto& text = *static_cast<std::string*>(out);
            if (values[0] && text.empty()) {
                text = values[0];
            }
            return 0;
        },
        &check, nullptr);
    if (rc != SQLITE_OK) {
        return fail(rc, sqlite3_errmsg(db));
    }
    if (check != "ok") {
        return fail(SQLITE_CORRUPT, "integrity check failed: " + check);
    }
    if ((rc = sqlite3_exec(db, Schema, nullptr, nullptr, nullptr)) != SQLITE_OK) {
        return fail(rc, sqlite3_errmsg(db));
    }
    if (std::string why; !Migrate(db, why)) {
        return fail(SQLITE_ERROR, why);
    }
    result.Db = db;
    return result;
}

// Keeps a damaged database beside the fresh one for inspection. Its log goes with it and its
// shared-memory index is dropped, or SQLite would replay the old log into the new file.
void MoveAside(const std::filesystem::path& file, const std::filesystem::path& aside) {
    std::error_code ignored;
    std::filesystem::rename(file, aside, ignored);
    std::filesystem::rename(file.string() + "-wal", aside.string() + "-wal", ignored);
    std::filesystem::remove(file.string() + "-shm", ignored);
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
    Opened opened = OpenDatabase(file);
    if (!opened.Db && opened.Damaged) {
        const std::filesystem::path aside = file.string() + ".damaged";
        ServerLog::Error("account database " + file.string() + " is damaged (" + opened.Error +
                         "); it is kept as " + aside.string() + " and a fresh database is started");
        MoveAside(file, aside);
        opened = OpenDatabase(file);
    }
    if (!opened.Db) {
        ServerLog::Error("cannot open account database " + file.string() + ": " + opened.Error);
        return nullptr;
    }
    KeepOwnerOnly(file);
    return std::unique_ptr<AccountStore>(new SqliteAccountStore(opened.Db));
}

SqliteAccountStore::SqliteAccountStore(sqlite3* db) : db(db) {}

SqliteAccountStore::~SqliteAccountStore() {
    statements.clear();  // finalized before the connection closes
    failedStatement.reset();
    sqlite3_close(db);
}

SqlStatement& SqliteAccountStore::Cached(const std::string& sql) {
    const auto found = statements.find(sql);
    if (found != statements.end()) {
        return *found->second;
    }
    auto made = std::make_unique<SqlStatement>(db, sql, ReportSqlFailure);
    SqlStatement& statement = *made;
    if (made->Ok()) {
        statements.emplace(sql, std::move(made));
    } else {
        failedStatement = std::move(made);  // inert: every step fails; prepared again next time
    }
    return statement;
}

bool SqliteAccountStore::BeginBatch() {
    return sqlite3_get_autocommit(db) != 0 && Exec(db, "BEGIN IMMEDIATE");
}

bool SqliteAccountStore::CommitBatch() {
    if (sqlite3_get_autocommit(db) != 0) {
        ServerLog::Error("a batch of account writes was lost before its commit");
        return false;
    }
    if (!Exec(db, "COMMIT")) {
        Exec(db, "ROLLBACK");
        return false;
    }
    return true;
}

RegisterResult SqliteAccountStore::Register(const PlayerRecord& initial, const DeviceInfo& device) {
    RegisterResult result;
    Transaction transaction(db);
    if (!transaction.Ok()) {
        return result;
    }
    {
        Statement taken(Cached("SELECT 1 FROM players WHERE name = ?1"));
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
    Statement insert(Cached("INSERT INTO players (name, cookie_hash, device_id, device_name, "
                     "device_model, gold, gem, online_time, cur_blood, space_id, hunger, "
                     "thirst, bag) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"));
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
        if ((rc & 0xff) == SQLITE_CONSTRAINT) {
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

std::optional<PlayerRecord> SqliteAccountStore::FindByCookie(std::string_view cookie) {
    const CookieHash hash = HashCookie(cookie);
    Statement query(Cached((std::string("SELECT ") + PlayerColumns + " FROM players WHERE cookie_hash = ?1")));
    if (!query.Ok()) {
        return std::nullopt;
    }
    query.BindBlob(1, hash.data(), hash.size());
    if (query.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return ReadPlayer(query);
}

std::optional<PlayerRecord> SqliteAccountStore::FindById(std::int64_t id) {
    Statement query(Cached((std::string("SELECT ") + PlayerColumns + " FROM players WHERE id = ?1")));
    if (!query.Ok()) {
        return std::nullopt;
    }
    query.Bind(1, id);
    if (query.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return ReadPlayer(query);
}

bool SqliteAccountStore::SavePlayer(const PlayerRecord& player) {
    Transaction transaction(db);
    return transaction.Ok() && WritePlayer(player) && transaction.Commit();
}

bool SqliteAccountStore::WritePlayer(const PlayerRecord& player) {
    Statement update(
        Cached("UPDATE players SET gold = ?2, gem = ?3, online_time = ?4, cur_blood = ?5, "
               "space_id = ?6, hunger = ?7, thirst = ?8, bag = ?9, version = ?10 + 1 "
               "WHERE id = ?1 AND version = ?10"));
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
    update.Bind(10, player.Version);
    if (update.Step() != SQLITE_DONE) {
        ServerLog::Error("saving player " + std::to_string(player.Id) + " failed");
        return false;
    }
    if (sqlite3_changes(db) == 1) {
        return true;
    }
    // No row of that version: the player is unknown, or its row was written by someone else
    // since this record was read, and writing it would undo that.
    Statement stored(Cached("SELECT version FROM players WHERE id = ?1"));
    stored.Bind(1, player.Id);
    if (stored.Ok() && stored.Step() == SQLITE_ROW) {
        ServerLog::Error("a stale save of player " + std::to_string(player.Id) +
                         " is refused: it was made from version " + std::to_string(player.Version) +
                         ", the stored row is at version " + std::to_string(stored.Int(0)));
    } else {
        ServerLog::Error("saving player " + std::to_string(player.Id) + " failed: no such player");
    }
    return false;
}

bool SqliteAccountStore::AddMail(std::int64_t playerId, std::int32_t prop, std::int32_t earn) {
    Transaction transaction(db);
    return transaction.Ok() && InsertMail(playerId, prop, earn) && transaction.Commit();
}

bool SqliteAccountStore::InsertMail(std::int64_t playerId, std::int32_t prop, std::int32_t earn) {
    Statement insert(Cached("INSERT INTO mails (player_id, prop, earn) VALUES (?1, ?2, ?3)"));
    if (!insert.Ok()) {
        return false;
    }
    insert.Bind(1, playerId);
    insert.Bind(2, std::int64_t{prop});
    insert.Bind(3, std::int64_t{earn});
    return insert.Step() == SQLITE_DONE;
}

std::optional<std::int64_t> SqliteAccountStore::PublishGoods(const PlayerRecord& seller, std::int32_t prop,
                                                       std::int32_t count, std::int32_t price,
                                                       const std::string& content) {
    Transaction transaction(db);
    if (!transaction.Ok() || !WritePlayer(seller)) {
        return std::nullopt;
    }
    std::int64_t id = 0;
    {
        Statement insert(
            Cached("INSERT INTO goods (seller_id, prop, count, price, content) VALUES (?1, ?2, ?3, ?4, ?5)"));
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
        id = sqlite3_last_insert_rowid(db);
    }
    if (!transaction.Commit()) {
        return std::nullopt;
    }
    return id;
}

std::vector<GoodsRecord> SqliteAccountStore::UnsoldGoods() {
    std::vector<GoodsRecord> out;
    Statement query(Cached("SELECT goods.id, goods.seller_id, players.name, goods.prop, goods.count, goods.price, "
                           "goods.content FROM goods JOIN players ON players.id = goods.seller_id "
                           "WHERE goods.sold = 0 ORDER BY goods.id"));
    if (!query.Ok()) {
        return out;
    }
    while (query.Step() == SQLITE_ROW) {
        GoodsRecord goods;
        goods.Id = query.Int(0);
        goods.SellerId = query.Int(1);
        goods.SellerName = query.Text(2);
        goods.Prop = static_cast<std::int32_t>(query.Int(3));
        goods.Count = static_cast<std::int32_t>(query.Int(4));
        goods.Price = static_cast<std::int32_t>(query.Int(5));
        goods.Content = query.Text(6);
        out.push_back(std::move(goods));
    }
    return out;
}

bool SqliteAccountStore::CompletePurchase(std::int64_t goodsId, const PlayerRecord& buyer, std::int64_t sellerId,
                                    std::int32_t prop, std::int32_t earn) {
    Transaction transaction(db);
    if (!transaction.Ok()) {
        return false;
    }
    {
        Statement sold(
            Cached("UPDATE goods SET sold = 1, buyer_id = ?2 WHERE id = ?1 AND sold = 0 AND seller_id = ?3"));
        if (!sold.Ok()) {
            return false;
        }
        sold.Bind(1, goodsId);
        sold.Bind(2, buyer.Id);
        sold.Bind(3, sellerId);
        if (sold.Step() != SQLITE_DONE || sqlite3_changes(db) != 1) {
            ServerLog::Error("goods " + std::to_string(goodsId) + " are no longer for sale");
            return false;
        }
    }
    if (!WritePlayer(buyer)) {
        return false;
    }
    {
        Statement credit(
            Cached("UPDATE players SET gold = gold + ?2, version = version + 1 "
                   "WHERE id = ?1 AND gold + ?2 <= 2147483647"));
        if (!credit.Ok()) {
            return false;
        }
        credit.Bind(1, sellerId);
        credit.Bind(2, std::int64_t{earn});
        if (credit.Step() != SQLITE_DONE || sqlite3_changes(db) != 1) {
            ServerLog::Error("seller " + std::to_string(sellerId) + " could not be credited");
            return false;
        }
    }
    return InsertMail(sellerId, prop, earn) && transaction.Commit();
}

std::vector<MailRecord> SqliteAccountStore::PendingMails(std::int64_t playerId) {
    std::vector<MailRecord> mails;
    Statement query(Cached("SELECT id, prop, earn FROM mails WHERE player_id = ?1 AND delivered = 0 "
                    "ORDER BY id"));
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

bool SqliteAccountStore::MarkDelivered(std::int64_t playerId, const std::vector<std::int64_t>& mailIds) {
    if (mailIds.empty()) {
        return true;
    }
    Transaction transaction(db);
    if (!transaction.Ok()) {
        return false;
    }
    Statement update(Cached("UPDATE mails SET delivered = 1 WHERE id = ?1 AND player_id = ?2"));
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
