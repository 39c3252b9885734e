// Makes chosen writes of a running server's account database fail, from a connection of the
// test's own: a trigger raises inside the server's own statement, or leaves a deferred foreign
// key broken so that the batch's COMMIT fails, so the server's real transaction fails as it
// would on a full disk. Nothing in the server knows of it. Each fault stays until Clear (or the
// destructor), which drops every trigger it made.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sw::test {

class StoreFaults {
public:
    // The places a write of the server can fail.
    enum class EPoint {
        PlayerRow,    // UPDATE of the player's row (a save, a snapshot in a transaction, a credit)
        GoodsListed,  // INSERT of a listing
        GoodsSold,    // UPDATE of a listing (marked sold)
        MailAdded,    // INSERT of a sale's mail
        Commit,       // the COMMIT of the batch holding a write of the player's row
    };

    explicit StoreFaults(const std::filesystem::path& database);
    ~StoreFaults();
    StoreFaults(const StoreFaults&) = delete;
    StoreFaults& operator=(const StoreFaults&) = delete;

    // Every write at `point` fails; `player` names the player whose row (PlayerRow, Commit) it
    // is about.
    void Fail(EPoint point, std::int64_t player = 0);
    void Clear();

private:
    void Exec(const std::string& sql);

    sqlite3* db = nullptr;
    std::vector<std::string> triggers;
};

}  // namespace sw::test
