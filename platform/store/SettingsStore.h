// The stored key-value settings of one profile: strings, integers and sealed secrets under string
// keys, in an SQLite database (WAL, one transaction per write, parameterised statements only).
// A database that cannot be read is moved aside and a fresh one started, with the reason logged;
// if no file can be used at all the store lives in memory for this run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/SecretKey.h"
#include "platform/store/SettingsBatch.h"

struct sqlite3;

namespace sw {

class SettingsStore {
public:
    static constexpr const char* DatabaseName = "settings.db";
    static constexpr const char* KeyName = "settings.key";

    // The store of the profile directory `dir` (created with mode 0700 if missing). Never null.
    static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& dir);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool HasKey(std::string_view key) const;
    // A key holding another kind of value reads as nullopt.
    std::optional<std::string> GetString(std::string_view key) const;
    std::optional<std::int64_t> GetInt(std::string_view key) const;
    // nullopt, logged, when the value cannot be opened (missing or replaced key, tampered box).
    std::optional<std::string> GetSecret(std::string_view key);

    // Each write is its own transaction; false (logged) when it was not committed.
    bool SetString(std::string_view key, std::string_view value);
    bool SetInt(std::string_view key, std::int64_t value);
    bool SetSecret(std::string_view key, std::string_view plaintext);
    bool DeleteKey(std::string_view key);
    bool DeleteAll();
    // Every write of the batch in one transaction: all of them are committed or none.
    bool Apply(const SettingsBatch& batch);

    // False when the store fell back to memory (nothing survives the run).
    bool IsPersistent() const { return persistent; }
    const std::filesystem::path& Directory() const { return dir; }
    // The damaged files this store moved aside when it opened (empty when it found none), kept
    // until ForgetDamage, so the player can be told once that the profile was reset.
    const std::vector<std::filesystem::path>& DamagedFiles() const { return damaged; }
    void ForgetDamage() { damaged.clear(); }
    // The file the last failed write could not change: the key file when a secret could not be
    // sealed, else the database. Empty while no write failed.
    const std::filesystem::path& LastFailedFile() const { return lastFailed; }

private:
    SettingsStore(std::filesystem::path dir, sqlite3* db, bool persistent);
    bool Exec(const char* sql) const;
    bool RunOp(const SettingsBatch::Op& op);

    std::filesystem::path dir;
    sqlite3* db;
    bool persistent;
    SecretKey secretKey;
    std::vector<std::filesystem::path> damaged;
    std::filesystem::path lastFailed;
};

}  // namespace sw
