// Holds the write lock of a running server's account database from a connection of the test's
// own, so the server's database worker stops at its next batch (it waits for the lock, up to its
// busy time-out of 5 s) and work queues up behind it in a known order. Release, or the
// destructor, lets it go on.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

namespace sw::test {

class StoreLock {
public:
    explicit StoreLock(const std::filesystem::path& database) {
        if (sqlite3_open(database.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            throw std::runtime_error("cannot lock " + database.string());
        }
    }
    ~StoreLock() { Release(); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    void Release() {
        if (db) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            db = nullptr;
        }
    }

private:
    sqlite3* db = nullptr;
};

}  // namespace sw::test
