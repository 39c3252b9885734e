// The PostgreSQL server of a test process: the CTest fixture's (its state file named by
// SHOREWILD_TEST_POSTGRES), or, when the binary runs on its own, one started for this process by
// scripts/pg-temp.sh and stopped when the process ends. Each test takes a database of its own.
#pragma once

#include <string>

namespace sw::test {

class TestPostgres {
public:
    static TestPostgres& Shared();
    ~TestPostgres();
    TestPostgres(const TestPostgres&) = delete;
    TestPostgres& operator=(const TestPostgres&) = delete;

    // The URI of a fresh, empty database; throws (saying why) when there is no server.
    std::string NewDatabase();
    // The URI of the server's maintenance database, as its superuser.
    const std::string& AdminUri() const { return admin; }

private:
    TestPostgres();

    std::string admin;
    std::string ownFolder;  // set when this process started the server itself
    std::string failure;
    int made = 0;
};

}  // namespace sw::test
