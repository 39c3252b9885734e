/*
 * Wraps one prepared statement: the constructor compiles it, binds fill its parameters, Step runs
 * it, and the column readers copy values out of the current row. Reset must come before binding
 * again once the statement has been stepped. The connection is borrowed and has to outlive the
 * statement. Parameters count from 1, columns from 0.
 */
#include "platform/store/SqlStatement.h"

#include <sqlite3.h>

#include <utility>

namespace sw {

SqlStatement::SqlStatement(sqlite3* database, std::string_view sql, Report reportTo)
    : db(database), report(reportTo) {
    // The length is passed because a string_view need not end in a zero byte.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        if (report) report(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(stmt);
}

// The source is left with a null handle, so only one object finalizes the statement.
SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : db(other.db), stmt(std::exchange(other.stmt, nullptr)), report(other.report) {}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept {
    if (this != &other) {
        // The statement held so far is released first, or its handle would leak.
        sqlite3_finalize(stmt);
        db = other.db;
        stmt = std::exchange(other.stmt, nullptr);
        report = other.report;
    }
    return *this;
}

void SqlStatement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt, index, value);
}

void SqlStatement::Bind(int index, double value) {
    sqlite3_bind_double(stmt, index, value);
}

void SqlStatement::BindText(int index, std::string_view text) {
    // A null pointer would bind NULL: an empty text is still a text.
    sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}

void SqlStatement::BindBlob(int index, std::string_view bytes) {
    BindBlob(index, bytes.data(), bytes.size());
}

void SqlStatement::BindBlob(int index, const void* data, std::size_t size) {
    sqlite3_bind_blob64(stmt, index, size ? data : "", size, SQLITE_TRANSIENT);
}

int SqlStatement::Step() {
    if (!stmt) return SQLITE_ERROR;
    const int rc = sqlite3_step(stmt);
    // The mask covers extended codes: a primary key clash is 1555, and 1555 & 0xff is 19,
    // SQLITE_CONSTRAINT.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && (rc & 0xff) != SQLITE_CONSTRAINT && report) {
        report(std::string("statement failed: ") + sqlite3_errmsg(db));
    }
    return rc;
}

void SqlStatement::Reset() {
    sqlite3_reset(stmt);
    // sqlite3_reset alone keeps the old bindings.
    sqlite3_clear_bindings(stmt);
}

std::int64_t SqlStatement::Int(int column) const {
    return sqlite3_column_int64(stmt, column);
}

double SqlStatement::Real(int column) const {
    return sqlite3_column_double(stmt, column);
}

std::string SqlStatement::Text(int column) const {
    // The text is fetched before its length, since converting the value can change the byte count.
    // NULL reads as an empty string.
    const auto* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

std::string SqlStatement::Blob(int column) const {
    // SQLite returns a null pointer for an empty blob as well as for NULL, so both read as empty.
    const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt, column));
    return blob ? std::string(blob, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

}  // namespace sw
