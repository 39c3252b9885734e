// One prepared SQLite statement, finalized with its owner: binds by index, steps, reads columns.
// The settings store and the server's account store both use it. A statement that failed to
// prepare stays usable but inert (Ok() is false, Step() answers SQLITE_ERROR), so a caller checks
// once and never touches a null handle. Failures go to the report function given, prefixed by
// what failed; SQLITE_CONSTRAINT is an answer (a taken name), not a failure, and is not reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace sw {

class SqlStatement {
public:
    using Report = void (*)(std::string_view);

    SqlStatement(sqlite3* db, std::string_view sql, Report report = nullptr);
    ~SqlStatement();
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool Ok() const { return stmt != nullptr; }

    void Bind(int index, std::int64_t value);
    void Bind(int index, double value);
    void BindText(int index, std::string_view text);
    // An empty value binds an empty blob, never NULL (NOT NULL columns accept it).
    void BindBlob(int index, std::string_view bytes);
    void BindBlob(int index, const void* data, std::size_t size);

    // SQLITE_ROW, SQLITE_DONE or an error code (reported unless a constraint refused the write).
    int Step();
    // Ready to run again, with every binding cleared.
    void Reset();

    std::int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;
    std::string Blob(int column) const;

private:
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    Report report = nullptr;
};

}  // namespace sw
