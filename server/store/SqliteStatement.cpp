/*
 * Runs one prepared SQLite statement behind the Statement interface. Parameters are bound by index
 * from 1, Step moves to the next row, and the column readers, counting from 0, read the row Step
 * stopped on. Reset readies the statement for another run. Failures to prepare, bind or step throw
 * through SqliteDatabase::Fail with the connection's message.
 */
#include "SqliteStatement.h"

#include "SqliteDatabase.h"

#include <sqlite3.h>

namespace ulklibrary {

SqliteStatement::SqliteStatement(sqlite3* connection, std::string_view sql)
    : connection_(connection) {
    // The length is passed, so sql need not end in a NUL. On failure SQLite leaves statement_
    // null, so throwing here, which skips the destructor, leaks nothing.
    if (sqlite3_prepare_v3(connection, sql.data(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) != SQLITE_OK)
        SqliteDatabase::Fail(connection, "cannot prepare a statement");
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

Statement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK)
        SqliteDatabase::Fail(connection_, "cannot bind a value");
    return *this;
}

Statement& SqliteStatement::BindBlob(int index, std::string_view value) {
    // A zero-length blob must still be a blob, not NULL.
    static const char empty = 0;
    const char* data = value.empty() ? &empty : value.data();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before it returns, so the caller's buffer may
    // go before Step.
    if (sqlite3_bind_blob64(statement_, index, data, value.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        SqliteDatabase::Fail(connection_, "cannot bind a value");
    return *this;
}

Statement& SqliteStatement::BindText(int index, std::string_view value) {
    if (sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK)
        SqliteDatabase::Fail(connection_, "cannot bind a value");
    return *this;
}

bool SqliteStatement::Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    SqliteDatabase::Fail(connection_, "database error");
}

void SqliteStatement::Reset() {
    sqlite3_reset(statement_);
    // sqlite3_reset keeps the bindings; without this a parameter left unbound in the next run
    // would carry the old value instead of NULL.
    sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteStatement::Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::Bytes(int column) const {
    // The pointer is asked for before the size, since fetching it may convert the value and change
    // its length. NULL and a zero-length blob both come back as an empty string; IsNull tells them
    // apart.
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    if (!data || size <= 0)
        return {};
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

bool SqliteStatement::IsNull(int column) const {
    // To be asked before Integer or Bytes: SQLite leaves the type undefined once a read has
    // converted the value.
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

} // namespace ulklibrary
