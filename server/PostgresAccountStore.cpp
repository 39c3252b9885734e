#include "server/PostgresAccountStore.h"

#include "server/ClusterEvents.h"
#include "server/PostgresArray.h"
#include "server/ServerLog.h"

#include <pqxx/pqxx>
#include <sodium.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace sw {

namespace {

// The changes of the schema, in order; schema_version holds the number applied. A database of
// any age ends up the same; one with a higher number than this list is long is refused.
constexpr const char* Migrations[] = {
    // 1: players, their mails and their goods on the market.
    R"sql(
CREATE TABLE players (
    id           BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    name         BYTEA            NOT NULL UNIQUE,
    cookie_hash  BYTEA            NOT NULL UNIQUE,
    device_id    BYTEA            NOT NULL,
    device_name  BYTEA            NOT NULL,
    device_model BYTEA            NOT NULL,
    gold         INTEGER          NOT NULL,
    gem          INTEGER          NOT NULL,
    online_time  DOUBLE PRECISION NOT NULL,
    cur_blood    DOUBLE PRECISION NOT NULL,
    space_id     INTEGER          NOT NULL,
    hunger       DOUBLE PRECISION NOT NULL,
    thirst       DOUBLE PRECISION NOT NULL,
    bag          BYTEA            NOT NULL,
    created_at   TIMESTAMPTZ      NOT NULL DEFAULT now(),
    version      BIGINT           NOT NULL DEFAULT 0
);
CREATE TABLE mails (
    id        BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    player_id BIGINT  NOT NULL REFERENCES players(id),
    prop      INTEGER NOT NULL,
    earn      INTEGER NOT NULL,
    delivered BOOLEAN NOT NULL DEFAULT false
);
CREATE INDEX mails_by_player ON mails(player_id, delivered);
CREATE TABLE goods (
    id        BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    seller_id BIGINT  NOT NULL REFERENCES players(id),
    prop      INTEGER NOT NULL,
    count     INTEGER NOT NULL CHECK (count > 0),
    price     INTEGER NOT NULL CHECK (price > 0),
    content   BYTEA   NOT NULL,
    sold      BOOLEAN NOT NULL DEFAULT false,
    buyer_id  BIGINT  REFERENCES players(id)
);
CREATE INDEX goods_for_sale ON goods(sold, id);
)sql",
    // 2: the shards (server processes) on this database, for discovery (ShardRegistry).
    R"sql(
CREATE TABLE shards (
    id         BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    host       TEXT        NOT NULL,
    http_port  INTEGER     NOT NULL,
    tcp_port   INTEGER     NOT NULL,
    rooms      INTEGER[]   NOT NULL,
    players    INTEGER     NOT NULL DEFAULT 0,
    started_at TIMESTAMPTZ NOT NULL DEFAULT now(),
    heartbeat  TIMESTAMPTZ NOT NULL DEFAULT now()
);
CREATE INDEX shards_by_heartbeat ON shards(heartbeat);
)sql",
    // 3: which server holds each account's live session.
    R"sql(
CREATE TABLE leases (
    player_id BIGINT      PRIMARY KEY REFERENCES players(id),
    holder    TEXT        NOT NULL,
    taken_at  TIMESTAMPTZ NOT NULL DEFAULT now()
);
)sql",
    // 4: the players any gate sent to each shard since the shard's own beat last counted its
    // connections (ShardRegistry), so that every gate's discovery counts every gate's sends.
    R"sql(
ALTER TABLE shards ADD COLUMN sent INTEGER NOT NULL DEFAULT 0;
)sql",
    // 5: the name of each shard's listening connection, so that a shard whose process is gone
    // (its connections ended by the database) is passed over at once (ShardRegistry).
    R"sql(
ALTER TABLE shards ADD COLUMN listener TEXT;
)sql",
};

// Taken by every migration transaction: shards that start at once migrate one after the other,
// and the later ones find the steps done.
constexpr const char* MigrationLock = "SELECT pg_advisory_xact_lock(7315604021)";

constexpr const char* PlayerColumns =
    "id, name, gold, gem, online_time, cur_blood, space_id, hunger, thirst, bag, version";

// The statements, prepared once per connection by name. Every value is a typed parameter.
struct Prepared {
    const char* Name;
    std::string Sql;
};

const std::vector<Prepared>& Statements() {
    static const std::vector<Prepared> statements = {
        {"name_taken", "SELECT 1 FROM players WHERE name = $1::bytea"},
        {"insert_player",
         "INSERT INTO players (name, cookie_hash, device_id, device_name, device_model, gold, gem, online_time, "
         "cur_blood, space_id, hunger, thirst, bag) VALUES ($1::bytea, $2::bytea, $3::bytea, $4::bytea, $5::bytea, "
         "$6::integer, $7::integer, $8::double precision, $9::double precision, $10::integer, "
         "$11::double precision, $12::double precision, $13::bytea) RETURNING id"},
        {"by_cookie", std::string("SELECT ") + PlayerColumns + " FROM players WHERE cookie_hash = $1::bytea"},
        {"by_id", std::string("SELECT ") + PlayerColumns + " FROM players WHERE id = $1::bigint"},
        {"write_player",
         "UPDATE players SET gold = $2::integer, gem = $3::integer, online_time = $4::double precision, "
         "cur_blood = $5::double precision, space_id = $6::integer, hunger = $7::double precision, "
         "thirst = $8::double precision, bag = $9::bytea, version = $10::bigint + 1 "
         "WHERE id = $1::bigint AND version = $10::bigint"},
        {"player_version", "SELECT version FROM players WHERE id = $1::bigint"},
        {"insert_mail", "INSERT INTO mails (player_id, prop, earn) VALUES ($1::bigint, $2::integer, $3::integer)"},
        {"pending_mails",
         "SELECT id, prop, earn FROM mails WHERE player_id = $1::bigint AND NOT delivered ORDER BY id"},
        {"mark_delivered", "UPDATE mails SET delivered = true WHERE id = $1::bigint AND player_id = $2::bigint"},
        {"insert_goods",
         "INSERT INTO goods (seller_id, prop, count, price, content) "
         "VALUES ($1::bigint, $2::integer, $3::integer, $4::integer, $5::bytea) RETURNING id"},
        {"unsold_goods",
         "SELECT goods.id, goods.seller_id, players.name, goods.prop, goods.count, goods.price, goods.content "
         "FROM goods JOIN players ON players.id = goods.seller_id WHERE NOT goods.sold ORDER BY goods.id"},
        {"mark_sold",
         "UPDATE goods SET sold = true, buyer_id = $2::bigint "
         "WHERE id = $1::bigint AND NOT sold AND seller_id = $3::bigint"},
        // The holder before this take, the row locked until the transaction ends; then the take.
        {"lease_holder", "SELECT holder FROM leases WHERE player_id = $1::bigint FOR UPDATE"},
        // Whether a server is listening for its take-overs: its listening connection is named.
        {"server_listening", "SELECT " + ClusterEvents::ListeningSql("$1::text")},
        {"leases_held_elsewhere",
         "SELECT player_id FROM leases WHERE player_id = ANY($1::bigint[]) AND holder <> $2::text ORDER BY player_id"},
        {"take_lease",
         "INSERT INTO leases (player_id, holder) VALUES ($1::bigint, $2::text) "
         "ON CONFLICT (player_id) DO UPDATE SET holder = EXCLUDED.holder, taken_at = now()"},
        // In bigint, so a raise beyond int32 is refused by the condition instead of an overflow.
        // Delivered to every listener when the transaction commits (ClusterEvents).
        {"notify_market", "SELECT pg_notify('shorewild_market', $1::text)"},
        {"credit_seller",
         "UPDATE players SET gold = (gold::bigint + $2::bigint)::integer, version = version + 1 "
         "WHERE id = $1::bigint AND gold::bigint + $2::bigint <= 2147483647"},
    };
    return statements;
}

pqxx::binarystring Bytes(const std::string& text) { return pqxx::binarystring(text.data(), text.size()); }

std::string BytesOf(const pqxx::field& field) { return pqxx::binarystring(field).str(); }

PlayerRecord ReadPlayer(const pqxx::row& row) {
    PlayerRecord player;
    player.Id = row[0].as<std::int64_t>();
    player.Name = BytesOf(row[1]);
    player.Gold = row[2].as<std::int32_t>();
    player.Gem = row[3].as<std::int32_t>();
    player.OnlineTime = static_cast<float>(row[4].as<double>());
    player.CurBlood = static_cast<float>(row[5].as<double>());
    player.SpaceID = row[6].as<std::int32_t>();
    player.Hunger = static_cast<float>(row[7].as<double>());
    player.Thirst = static_cast<float>(row[8].as<double>());
    player.BagData = BytesOf(row[9]);
    player.Version = row[10].as<std::int64_t>();
    return player;
}

// Brings the schema up to date, one step per transaction. False, with the reason, when the
// database's schema is newer than this server's.
bool Migrate(pqxx::connection_base& db, std::string& why) {
    const int latest = PostgresAccountStore::LatestSchema();
    pqxx::nontransaction sql(db);
    while (true) {
        sql.exec("BEGIN");
        sql.exec(MigrationLock);
        sql.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        const pqxx::result stored = sql.exec("SELECT version FROM schema_version");
        int version = 0;
        if (stored.empty()) {
            sql.exec("INSERT INTO schema_version (version) VALUES (0)");
        } else {
            version = stored[0][0].as<int>();
        }
        if (version > latest) {
            sql.exec("ROLLBACK");
            why = "its schema " + std::to_string(version) + " is newer than this server's (" +
                  std::to_string(latest) + "); start a server that knows it";
            return false;
        }
        if (version == latest) {
            sql.exec("COMMIT");
            return true;
        }
        sql.exec(Migrations[version]);
        sql.exec_params("UPDATE schema_version SET version = $1::integer", version + 1);
        sql.exec("COMMIT");
        ServerLog::Info("account database migrated to schema " + std::to_string(version + 1));
    }
}

}  // namespace

class PostgresAccountStore::Write {
public:
    // Throws what the database throws; nothing is open then.
    Write(pqxx::nontransaction& sql, bool nested) : sql(sql), nested(nested) {
        sql.exec(nested ? "SAVEPOINT account_write" : "BEGIN");
        open = true;
    }
    ~Write() {
        if (!open) {
            return;
        }
        try {
            sql.exec(nested ? "ROLLBACK TO SAVEPOINT account_write; RELEASE SAVEPOINT account_write" : "ROLLBACK");
        } catch (const std::exception& error) {
            ServerLog::Error(std::string("postgresql: rolling back a write failed: ") + error.what());
        }
    }
    Write(const Write&) = delete;
    Write& operator=(const Write&) = delete;
    void Commit() {
        sql.exec(nested ? "RELEASE SAVEPOINT account_write" : "COMMIT");
        open = false;
    }

private:
    pqxx::nontransaction& sql;
    bool nested;
    bool open = false;
};

int PostgresAccountStore::LatestSchema() { return static_cast<int>(std::size(Migrations)); }

std::unique_ptr<AccountStore> AccountStore::OpenPostgres(const std::string& connection, const std::string& origin) {
    if (sodium_init() < 0) {
        ServerLog::Error("libsodium failed to initialise");
        return nullptr;
    }
    std::unique_ptr<PostgresAccountStore> store(new PostgresAccountStore(connection, origin));
    if (!store->Connect()) {
        return nullptr;
    }
    return store;
}

PostgresAccountStore::PostgresAccountStore(std::string connection, std::string origin)
    : connection(std::move(connection)), origin(std::move(origin)) {}

PostgresAccountStore::~PostgresAccountStore() = default;

bool PostgresAccountStore::Connect() {
    try {
        auto made = std::make_unique<pqxx::connection>(connection);
        std::string why;
        if (!Migrate(*made, why)) {
            ServerLog::Error("cannot open account database (postgresql): " + why);
            return false;
        }
        for (const Prepared& statement : Statements()) {
            made->prepare(statement.Name, statement.Sql);
        }
        db = std::move(made);
        return true;
    } catch (const std::exception& error) {
        ServerLog::Error(std::string("cannot open account database (postgresql): ") + error.what());
        return false;
    }
}

bool PostgresAccountStore::Connected() {
    if (db && db->is_open()) {
        return true;
    }
    db.reset();
    if (inBatch) {
        return false;  // the batch went with the connection: nothing more joins it
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < nextAttempt) {
        return false;
    }
    if (Connect()) {
        ServerLog::Info("account database (postgresql) connected again");
        backOff = std::chrono::milliseconds(0);
        return true;
    }
    constexpr std::chrono::milliseconds first(250);
    constexpr std::chrono::milliseconds most(30000);
    backOff = std::clamp(backOff * 2, first, most);
    nextAttempt = now + backOff;
    return false;
}

void PostgresAccountStore::Lost(const std::exception& error) {
    ServerLog::Error(std::string("account database (postgresql) connection lost: ") + error.what());
    db.reset();
}

void PostgresAccountStore::Failed(const char* what, const std::exception& error) {
    if (dynamic_cast<const pqxx::broken_connection*>(&error) != nullptr || (db && !db->is_open())) {
        Lost(error);
        return;
    }
    ServerLog::Error(std::string("postgresql: ") + what + " failed: " + error.what());
}

bool PostgresAccountStore::BeginBatch() {
    if (inBatch || !Connected()) {
        return false;
    }
    try {
        pqxx::nontransaction sql(*db);
        sql.exec("BEGIN");
        inBatch = true;
        return true;
    } catch (const std::exception& error) {
        Failed("beginning a batch", error);
        return false;
    }
}

bool PostgresAccountStore::CommitBatch() {
    if (!inBatch) {
        ServerLog::Error("a batch of account writes was lost before its commit");
        return false;
    }
    inBatch = false;
    if (!db) {
        ServerLog::Error("a batch of account writes was lost with the database connection");
        return false;
    }
    try {
        pqxx::nontransaction sql(*db);
        sql.exec("COMMIT");
        return true;
    } catch (const std::exception& error) {
        Failed("committing a batch", error);
        try {
            if (db) {
                pqxx::nontransaction sql(*db);
                sql.exec("ROLLBACK");
            }
        } catch (const std::exception&) {
            // The connection went with the commit; the server rolled the batch back.
        }
        return false;
    }
}

RegisterResult PostgresAccountStore::Register(const PlayerRecord& initial, const DeviceInfo& device) {
    RegisterResult result;
    if (!Connected()) {
        return result;
    }
    try {
        pqxx::nontransaction sql(*db);
        Write write(sql, inBatch);
        if (!sql.exec_prepared("name_taken", Bytes(initial.Name)).empty()) {
            result.Error = ERegisterError::NameTaken;
            return result;
        }
        Registration registration{initial, NewCookie()};
        const CookieHash hash = HashCookie(registration.Cookie);
        const pqxx::row id = sql.exec_prepared1(
            "insert_player", Bytes(initial.Name), pqxx::binarystring(hash.data(), hash.size()), Bytes(device.ID),
            Bytes(device.Name), Bytes(device.Model), initial.Gold, initial.Gem, double{initial.OnlineTime},
            double{initial.CurBlood}, initial.SpaceID, double{initial.Hunger}, double{initial.Thirst},
            Bytes(initial.BagData));
        registration.Player.Id = id[0].as<std::int64_t>();
        write.Commit();
        result.Ok = std::move(registration);
    } catch (const pqxx::unique_violation&) {
        // A racing shard took the name after the check.
        result.Error = ERegisterError::NameTaken;
    } catch (const std::exception& error) {
        Failed("registering a player", error);
    }
    return result;
}

std::optional<PlayerRecord> PostgresAccountStore::FindByCookie(std::string_view cookie) {
    if (!Connected()) {
        return std::nullopt;
    }
    try {
        const CookieHash hash = HashCookie(cookie);
        pqxx::nontransaction sql(*db);
        const pqxx::result rows = sql.exec_prepared("by_cookie", pqxx::binarystring(hash.data(), hash.size()));
        if (rows.empty()) {
            return std::nullopt;
        }
        return ReadPlayer(rows[0]);
    } catch (const std::exception& error) {
        Failed("finding a player by cookie", error);
        return std::nullopt;
    }
}

std::optional<PlayerRecord> PostgresAccountStore::FindById(std::int64_t id) {
    if (!Connected()) {
        return std::nullopt;
    }
    try {
        pqxx::nontransaction sql(*db);
        const pqxx::result rows = sql.exec_prepared("by_id", id);
        if (rows.empty()) {
            return std::nullopt;
        }
        return ReadPlayer(rows[0]);
    } catch (const std::exception& error) {
        Failed("finding a player", error);
        return std::nullopt;
    }
}

bool PostgresAccountStore::WritePlayer(pqxx::nontransaction& sql, const PlayerRecord& player) {
    const pqxx::result written =
        sql.exec_prepared("write_player", player.Id, player.Gold, player.Gem, double{player.OnlineTime},
                          double{player.CurBlood}, player.SpaceID, double{player.Hunger}, double{player.Thirst},
                          Bytes(player.BagData), player.Version);
    if (written.affected_rows() == 1) {
        return true;
    }
    // No row of that version: the player is unknown, or its row was written by someone else
    // since this record was read, and writing it would undo that.
    const pqxx::result stored = sql.exec_prepared("player_version", player.Id);
    if (!stored.empty()) {
        ServerLog::Error("a stale save of player " + std::to_string(player.Id) +
                         " is refused: it was made from version " + std::to_string(player.Version) +
                         ", the stored row is at version " + std::to_string(stored[0][0].as<std::int64_t>()));
    } else {
        ServerLog::Error("saving player " + std::to_string(player.Id) + " failed: no such player");
    }
    return false;
}

void PostgresAccountStore::InsertMail(pqxx::nontransaction& sql, std::int64_t playerId, std::int32_t prop,
                                      std::int32_t earn) {
    sql.exec_prepared0("insert_mail", playerId, prop, earn);
}

bool PostgresAccountStore::SavePlayer(const PlayerRecord& player) {
    if (!Connected()) {
        return false;
    }
    try {
        pqxx::nontransaction sql(*db);
        Write write(sql, inBatch);
        if (!WritePlayer(sql, player)) {
            return false;
        }
        write.Commit();
        return true;
    } catch (const std::exception& error) {
        Failed(("saving player " + std::to_string(player.Id)).c_str(), error);
        return false;
    }
}

bool PostgresAccountStore::AddMail(std::int64_t playerId, std::int32_t prop, std::int32_t earn) {
    if (!Connected()) {
        return false;
    }
    try {
        pqxx::nontransaction sql(*db);
        Write write(sql, inBatch);
        InsertMail(sql, playerId, prop, earn);
        write.Commit();
        return true;
    } catch (const std::exception& error) {
        Failed("adding a mail", error);
        return false;
    }
}

std::vector<MailRecord> PostgresAccountStore::PendingMails(std::int64_t playerId) {
    std::vector<MailRecord> mails;
    if (!Connected()) {
        return mails;
    }
    try {
        pqxx::nontransaction sql(*db);
        for (const pqxx::row& row : sql.exec_prepared("pending_mails", playerId)) {
            mails.push_back({row[0].as<std::int64_t>(), row[1].as<std::int32_t>(), row[2].as<std::int32_t>()});
        }
    } catch (const std::exception& error) {
        Failed("reading mails", error);
        mails.clear();
    }
    return mails;
}

bool PostgresAccountStore::MarkDelivered(std::int64_t playerId, const std::vector<std::int64_t>& mailIds) {
    if (mailIds.empty()) {
        return true;
    }
    if (!Connected()) {
        return false;
    }
    try {
        pqxx::nontransaction sql(*db);
        Write write(sql, inBatch);
        for (const std::int64_t id : mailIds) {
            sql.exec_prepared("mark_delivered", id, playerId);
        }
        write.Commit();
        return true;
    } catch (const std::exception& error) {
        Failed("marking mails delivered", error);
        return false;
    }
}

std::optional<std::int64_t> PostgresAccountStore::PublishGoods(const PlayerRecord& seller, std::int32_t prop,
                                                               std::int32_t count, std::int32_t price,
                                                               const std::string& content) {
    if (!Connected()) {
        return std::nullopt;
    }
    try {
        pqxx::nontransaction sql(*db);
        Write write(sql, inBatch);
        if (!WritePlayer(sql, seller)) {
            return std::nullopt;
        }
        const pqxx::row id = sql.exec_prepared1("insert_goods", seller.Id, prop, count, price, Bytes(content));
        const auto goodsId = id[0].as<std::int64_t>();
        sql.exec_prepared("notify_market", "published " + origin + " " + std::to_string(goodsId));
        write.Commit();
        return goodsId;
    } catch (const std::exception& error) {
        Failed("publishing goods", error);
        return std::nullopt;
    }
}

std::vector<GoodsRecord> PostgresAccountStore::UnsoldGoods() {
    std::vector<GoodsRecord> out;
    if (!Connected()) {
        return out;
    }
    try {
        pqxx::nontransaction sql(*db);
        for (const pqxx::row& row : sql.exec_prepared("unsold_goods")) {
            GoodsRecord goods;
            goods.Id = row[0].as<std::int64_t>();
            goods.SellerId = row[1].as<std::int64_t>();
            goods.SellerName = BytesOf(row[2]);
            goods.Prop = row[3].as<std::int32_t>();
            goods.Count = row[4].as<std::int32_t>();
            goods.Price = row[5].as<std::int32_t>();
            goods.Content = BytesOf(row[6]);
            out.push_back(std::move(goods));
        }
    } catch (const std::exception& error) {
        Failed("reading the market", error);
        out.clear();
    }
    return out;
}

bool PostgresAccountStore::CompletePurchase(std::int64_t goodsId, const PlayerRecord& buyer, std::int64_t sellerId,
                                            std::int32_t prop, std::int32_t earn) {
    if (!Connected()) {
        return false;
    }
    try {
        pqxx::nontransaction sql(*db);
        Write write(sql, inBatch);
        // Under read committed a racing buyer's update waits for this row and then finds it sold.
        if (sql.exec_prepared("mark_sold", goodsId, buyer.Id, sellerId).affected_rows() != 1) {
            ServerLog::Error("goods " + std::to_string(goodsId) + " are no longer for sale");
            return false;
        }
        if (!WritePlayer(sql, buyer)) {
            return false;
        }
        if (sql.exec_prepared("credit_seller", sellerId, earn).affected_rows() != 1) {
            ServerLog::Error("seller " + std::to_string(sellerId) + " could not be credited");
            return false;
        }
        InsertMail(sql, sellerId, prop, earn);
        sql.exec_prepared("notify_market", "sold " + origin + " " + std::to_string(goodsId) + " " +
                                               std::to_string(sellerId) + " " + std::to_string(earn));
        write.Commit();
        return true;
    } catch (const std::exception& error) {
        Failed("completing a purchase", error);
        return false;
    }
}

}  // namespace sw

namespace sw {

std::optional<std::string> PostgresAccountStore::TakeLease(std::int64_t playerId) {
    if (!Connected()) {
        return std::nullopt;
    }
    try {
        pqxx::nontransaction sql(*db);
        Write write(sql, inBatch);
        const pqxx::result held = sql.exec_prepared("lease_holder", playerId);
        sql.exec_prepared0("take_lease", playerId, origin);
        std::optional<std::string> previous;
        if (!held.empty() && held[0][0].as<std::string>() != origin) {
            const std::string holder = held[0][0].as<std::string>();
            // A server that is not listening (killed, or its process gone with its connections)
            // cannot answer: the login takes the stored record at once instead of waiting.
            if (sql.exec_prepared1("server_listening", ClusterEvents::ListenerName(holder))[0].as<bool>()) {
                previous = holder;
                sql.exec_prepared("notify_market", "takeover " + holder + " " + std::to_string(playerId));
            } else {
                ServerLog::Info("player " + std::to_string(playerId) + ": the server that held its lease (" +
                                holder + ") is gone; the stored record is taken at once");
            }
        }
        write.Commit();
        return previous;
    } catch (const std::exception& error) {
        Failed("taking an account's lease", error);
        return std::nullopt;
    }
}

std::vector<std::int64_t> PostgresAccountStore::LeasesHeldElsewhere(const std::vector<std::int64_t>& players) {
    std::vector<std::int64_t> lost;
    if (players.empty() || !Connected()) {
        return lost;
    }
    try {
        pqxx::nontransaction sql(*db);
        for (const pqxx::row& row : sql.exec_prepared("leases_held_elsewhere", PostgresArray(players), origin)) {
            lost.push_back(row[0].as<std::int64_t>());
        }
    } catch (const std::exception& error) {
        Failed("reading the leases of the accounts in play", error);
    }
    return lost;
}

bool PostgresAccountStore::TellReleased(std::int64_t playerId) {
    if (!Connected()) {
        return false;
    }
    try {
        pqxx::nontransaction sql(*db);
        Write write(sql, inBatch);
        sql.exec_prepared("notify_market", "released " + origin + " " + std::to_string(playerId));
        write.Commit();
        return true;
    } catch (const std::exception& error) {
        Failed("telling a session's release", error);
        return false;
    }
}

}  // namespace sw
