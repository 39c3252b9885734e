#include "tests/store/TestPostgres.h"

#include <pqxx/pqxx>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sw::test {

namespace {

// Runs `command` and gives what it printed.
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 512> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), got);
    }
    pclose(pipe);
    return out;
}

}  // namespace

TestPostgres& TestPostgres::Shared() {
    static TestPostgres server;
    return server;
}

TestPostgres::TestPostgres() {
    std::string folderAndUri;
    if (const char* state = std::getenv("SHOREWILD_TEST_POSTGRES"); state != nullptr) {
        std::ifstream in(state);
        std::getline(in, folderAndUri);
        if (folderAndUri.empty()) {
            failure = std::string("the PostgreSQL fixture's state file ") + state + " is missing or empty";
            return;
        }
    } else {
        folderAndUri = Output("PG_TEMP_FSYNC=off bash '" SHOREWILD_SOURCE_DIR "/scripts/pg-temp.sh' start");
        std::istringstream words(folderAndUri);
        words >> ownFolder;
    }
    std::istringstream words(folderAndUri);
    std::string folder;
    words >> folder >> admin;
    if (admin.empty()) {
        failure = "no PostgreSQL server could be started (scripts/pg-temp.sh start)";
        ownFolder.clear();
    }
}

TestPostgres::~TestPostgres() {
    if (!ownFolder.empty()) {
        Output("bash '" SHOREWILD_SOURCE_DIR "/scripts/pg-temp.sh' stop '" + ownFolder + "'");
    }
}

std::string TestPostgres::NewDatabase() {
    if (admin.empty()) {
        throw std::runtime_error(failure);
    }
    const std::string name = "test_" + std::to_string(getpid()) + "_" + std::to_string(made++);
    pqxx::connection db(admin);
    pqxx::nontransaction sql(db);
    sql.exec("CREATE DATABASE " + sql.quote_name(name));
    const std::size_t slash = admin.rfind('/');
    return admin.substr(0, slash + 1) + name;
}

}  // namespace sw::test
