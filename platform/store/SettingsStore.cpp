#include "platform/store/SettingsStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cstdio>
#include <system_error>
#include <type_traits>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/SqlStatement.h"

namespace sw {

namespace {

// The value column has no declared type, so SQLite keeps each value in the class it was bound
// with. The typeof filters in the getters rely on that: "42" stored as text stays text.
constexpr const char* SchemaSql =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* UpsertSql =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";

void ReportSqlFailure(std::string_view text) { Log::Error("settings store: " + std::string(text)); }

// The settings store's statements report their failures to the log.
class Statement : public SqlStatement {
public:
    Statement(sqlite3* db, const char* sql) : SqlStatement(db, sql, ReportSqlFailure) {}
};

// Db is null on failure, with the reason in Error. Damaged is set only when the file's content is
// bad, which is what lets Open move it aside.
struct OpenResult {
    sqlite3* Db = nullptr;
    bool Damaged = false;
    std::string Error;
};

// The database and its -wal/-shm files hold the settings: only their owner may read them, as
// with the key beside them. SQLite gives new -wal/-shm files the database's mode; files left by
// older runs are set here.
void KeepOwnerOnly(const std::string& dbName) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        const std::filesystem::path file = dbName + suffix;
        // symlink_status does not follow links, so a link is skipped rather than having its
        // target's mode changed. Missing files are skipped too.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec))) {
            std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::replace, ec);
        }
    }
}

// Opens and checks one database file and makes sure the table exists.
OpenResult OpenDatabase(const std::string& name, bool inMemory) {
    OpenResult result;
    if (!inMemory) {
        // Made with mode 0600 before SQLite opens it, so it is never readable by others.
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        KeepOwnerOnly(name);
    }
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    // Reads the message before closing, since it belongs to the handle. SQLite usually returns a
    // handle even when opening fails, so it has to be closed here as well.
    auto fail = [&](int code) {
        result.Error = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        // The low byte is the primary code: SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff is 11,
        // SQLITE_CORRUPT.
        int primary = code & 0xff;
        result.Damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
        sqlite3_close(db);
        return result;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(db, 1);
    // Another process on the same profile holds the write lock for a few milliseconds at most.
    sqlite3_busy_timeout(db, 2000);
    // A database in memory cannot use WAL. With WAL, FULL syncs the log at each commit, so a
    // committed write survives a power loss.
    const char* setup =
        inMemory ? "PRAGMA synchronous = FULL" : "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL";
    if ((rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
    // Switching to WAL may have created the side files, so the modes are set again.
    if (!inMemory) KeepOwnerOnly(name);
    std::string check;
    rc = sqlite3_exec(
        db, "PRAGMA quick_check",
        [](void* out, int, char** values, char**) {
            auto& text = *static_cast<std::string*>(out);
            // A healthy database gives the single row "ok"; otherwise each row is a problem, and
            // the first is kept for the message.
            if (values[0] && text.empty()) text = values[0];
            return 0;
        },
        &check, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    if (check != "ok") {
        result.Error = "integrity check failed: " + check;
        result.Damaged = true;
        sqlite3_close(db);
        return result;
    }
    if ((rc = sqlite3_exec(db, SchemaSql, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
    result.Db = db;
    return result;
}

// Keeps a damaged database for inspection and clears the way for a fresh one. Its log and
// shared-memory files go too, or SQLite would replay the old log into the new file. The
// files moved aside, by their new names.
std::vector<std::filesystem::path> MoveAside(const std::filesystem::path& dbPath) {
    std::vector<std::filesystem::path> moved;
    std::filesystem::path aside = dbPath;
    aside += ".damaged";
    std::error_code ec;
    std::filesystem::rename(dbPath, aside, ec);
    if (!ec) moved.push_back(aside);
    std::filesystem::path wal = dbPath;
    wal += "-wal";
    std::filesystem::path walAside = aside;
    walAside += "-wal";
    std::filesystem::rename(wal, walAside, ec);
    if (!ec) moved.push_back(walAside);
    std::filesystem::path shm = dbPath;
    shm += "-shm";
    std::filesystem::remove(shm, ec);
    return moved;
}

}  // namespace

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) {
        if (std::filesystem::create_directories(dir, ec)) {
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
        }
    }
    std::filesystem::path dbPath = dir / DatabaseName;
    std::string problem;
    if (ec) {
        problem = "the profile directory cannot be made: " + ec.message();
    } else {
        OpenResult opened = OpenDatabase(dbPath.string(), false);
        std::vector<std::filesystem::path> moved;
        if (!opened.Db && opened.Damaged) {
            Log::Error("settings store " + dbPath.string() + " cannot be read (" + opened.Error +
                       "); it is kept as " + dbPath.string() + ".damaged and a fresh store is started");
            moved = MoveAside(dbPath);
            opened = OpenDatabase(dbPath.string(), false);
        }
        if (opened.Db) {
            std::unique_ptr<SettingsStore> store(new SettingsStore(dir, opened.Db, true));
            store->damaged = std::move(moved);
            return store;
        }
        problem = opened.Error;
    }
    Log::Error("settings store " + dbPath.string() + " cannot be used (" + problem +
               "); settings are kept in memory for this run only");
    OpenResult memory = OpenDatabase(":memory:", true);
    return std::unique_ptr<SettingsStore>(new SettingsStore(dir, memory.Db, false));
}

// secretKey is built from the member dir, so dir must stay declared before it in the class.
SettingsStore::SettingsStore(std::filesystem::path directory, sqlite3* database, bool isPersistent)
    : dir(std::move(directory)), db(database), persistent(isPersistent), secretKey(dir / KeyName) {}

SettingsStore::~SettingsStore() {
    sqlite3_close(db);
}

bool SettingsStore::Exec(const char* sql) const {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // The message can be null, in which case the connection's last error is used; sqlite3_free
    // accepts null.
    Log::Error(std::string("settings store: ") + (message ? message : sqlite3_errmsg(db)));
    sqlite3_free(message);
    return false;
}

// Matches a value of any kind, sealed secrets included. A failed query also reads as false, after
// being logged.
bool SettingsStore::HasKey(std::string_view key) const {
    Statement query(db, "SELECT 1 FROM settings WHERE key = ?1");
    query.BindText(1, key);
    return query.Step() == SQLITE_ROW;
}

std::optional<std::string> SettingsStore::GetString(std::string_view key) const {
    Statement query(db, "SELECT value FROM settings WHERE key = ?1 AND typeof(value) = 'text'");
    query.BindText(1, key);
    if (query.Step() != SQLITE_ROW) return std::nullopt;
    // Blob copies by length, so zero bytes inside the text survive. A stored empty text comes back
    // as an empty string, not nullopt.
    return query.Blob(0);
}

std::optional<std::int64_t> SettingsStore::GetInt(std::string_view key) const {
    Statement query(db, "SELECT value FROM settings WHERE key = ?1 AND typeof(value) = 'integer'");
    query.BindText(1, key);
    if (query.Step() != SQLITE_ROW) return std::nullopt;
    return query.Int(0);
}

std::optional<std::string> SettingsStore::GetSecret(std::string_view key) {
    // The type is selected rather than filtered on, so that a missing key stays silent while a
    // value of the wrong kind is logged.
    Statement query(db, "SELECT typeof(value), value FROM settings WHERE key = ?1");
    query.BindText(1, key);
    if (query.Step() != SQLITE_ROW) return std::nullopt;
    if (query.Blob(0) != "blob") {
        Log::Error("settings store: secret " + std::string(key) + " is not a sealed value");
        return std::nullopt;
    }
    return secretKey.Open(query.Blob(1));
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
    SettingsBatch batch;
    batch.SetString(std::string(key), std::string(value));
    return Apply(batch);
}

bool SettingsStore::SetInt(std::string_view key, std::int64_t value) {
    SettingsBatch batch;
    batch.SetInt(std::string(key), value);
    return Apply(batch);
}

bool SettingsStore::SetSecret(std::string_view key, std::string_view plaintext) {
    SettingsBatch batch;
    batch.SetSecret(std::string(key), std::string(plaintext));
    return Apply(batch);
}

bool SettingsStore::DeleteKey(std::string_view key) {
    SettingsBatch batch;
    batch.DeleteKey(std::string(key));
    return Apply(batch);
}

bool SettingsStore::DeleteAll() {
    SettingsBatch batch;
    batch.DeleteAll();
    return Apply(batch);
}

bool SettingsStore::RunOp(const SettingsBatch::Op& op) {
    return std::visit(
        [&](const auto& write) {
            using T = std::decay_t<decltype(write)>;
            if constexpr (std::is_same_v<T, SettingsBatch::DeleteAllOp>) {
                Statement remove(db, "DELETE FROM settings");
                return remove.Step() == SQLITE_DONE;
            } else if constexpr (std::is_same_v<T, SettingsBatch::DeleteKeyOp>) {
                Statement remove(db, "DELETE FROM settings WHERE key = ?1");
                remove.BindText(1, write.Key);
                return remove.Step() == SQLITE_DONE;
            } else if constexpr (std::is_same_v<T, SettingsBatch::StringOp>) {
                Statement upsert(db, UpsertSql);
                upsert.BindText(1, write.Key);
                upsert.BindText(2, write.Value);
                return upsert.Step() == SQLITE_DONE;
            } else if constexpr (std::is_same_v<T, SettingsBatch::IntOp>) {
                Statement upsert(db, UpsertSql);
                upsert.BindText(1, write.Key);
                upsert.Bind(2, write.Value);
                return upsert.Step() == SQLITE_DONE;
            } else {
                std::optional<std::string> sealed = secretKey.Seal(write.Plaintext);
                if (!sealed) {
                    lastFailed = dir / KeyName;
                    return false;
                }
                Statement upsert(db, UpsertSql);
                upsert.BindText(1, write.Key);
                upsert.BindBlob(2, *sealed);
                return upsert.Step() == SQLITE_DONE;
            }
        },
        op);
}

bool SettingsStore::Apply(const SettingsBatch& batch) {
    if (batch.Empty()) return true;
    lastFailed = dir / DatabaseName;
    if (!Exec("BEGIN IMMEDIATE")) return false;
    for (const auto& op : batch.Ops()) {
        if (!RunOp(op)) {
            std::string reason =
                sqlite3_errcode(db) == SQLITE_OK ? "" : std::string(": ") + sqlite3_errmsg(db);
            Log::Error("settings store: a write failed and none of its batch was kept" + reason);
            Exec("ROLLBACK");
            return false;
        }
    }
    if (!Exec("COMMIT")) {
        Exec("ROLLBACK");
        return false;
    }
    lastFailed.clear();
    return true;
}

}  // namespace sw
