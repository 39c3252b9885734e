#include "tests/server/StoreFaults.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sw::test {

StoreFaults::StoreFaults(const std::filesystem::path& database) {
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) {
        throw std::runtime_error("cannot open " + database.string());
    }
    sqlite3_busy_timeout(db, 5000);
    // A row that points nowhere, checked only at COMMIT: the batch that inserted it cannot commit.
    Exec("CREATE TABLE IF NOT EXISTS fault_nothing (id INTEGER PRIMARY KEY)");
    Exec(
        "CREATE TABLE IF NOT EXISTS fault_dangling (ref INTEGER REFERENCES fault_nothing(id) "
        "DEFERRABLE INITIALLY DEFERRED)");
}

StoreFaults::~StoreFaults() {
    // A fault that cannot be taken away at the end of a test is reported, not thrown out of a
    // destructor (which would end the test program).
    try {
        Clear();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "store faults not cleared: " << e.what();
    }
    sqlite3_close(db);
}

void StoreFaults::Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("fault set-up failed: " + why + " in " + sql);
    }
}

void StoreFaults::Fail(EPoint point, std::int64_t player) {
    const std::string name = "fault_" + std::to_string(triggers.size());
    const std::string row = std::to_string(player);
    const std::string raise = " BEGIN SELECT RAISE(ABORT, 'injected fault'); END";
    switch (point) {
        case EPoint::PlayerRow:
            Exec("CREATE TRIGGER " + name + " BEFORE UPDATE ON players WHEN OLD.id = " + row + raise);
            break;
        case EPoint::GoodsListed:
            Exec("CREATE TRIGGER " + name + " BEFORE INSERT ON goods" + raise);
            break;
        case EPoint::GoodsSold:
            Exec("CREATE TRIGGER " + name + " BEFORE UPDATE ON goods" + raise);
            break;
        case EPoint::MailAdded:
            Exec("CREATE TRIGGER " + name + " BEFORE INSERT ON mails" + raise);
            break;
        case EPoint::Commit:
            Exec("CREATE TRIGGER " + name + " AFTER UPDATE ON players WHEN OLD.id = " + row +
                 " BEGIN INSERT INTO fault_dangling (ref) VALUES (-1); END");
            break;
    }
    triggers.push_back(name);
}

void StoreFaults::Clear() {
    for (const auto& name : triggers) {
        Exec("DROP TRIGGER IF EXISTS " + name);
    }
    triggers.clear();
}

}  // namespace sw::test
