/*
 * Opens an existing SQLite library file for reading only and prepares statements on that one
 * connection; BeginWrite always throws, and SQLite refuses SQL that would change the file.
 */
#include "ReadOnlySqliteDatabase.h"

#include "SqliteStatement.h"

#include <sqlite3.h>

namespace ulklibrary {

ReadOnlySqliteDatabase::ReadOnlySqliteDatabase(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw StoreError("no library at " + path.string());
    const int opened = sqlite3_open_v2(path.c_str(), &connection_,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        // A failed open may still leave a connection to close.
        const std::string reason = connection_ ? sqlite3_errmsg(connection_) : "out of memory";
        sqlite3_close(connection_);
        connection_ = nullptr;
        throw StoreError("cannot read " + path.string() + ": " + reason);
    }
    sqlite3_extended_result_codes(connection_, 1);
    // A server writing to the library holds its lock only for a commit.
    sqlite3_busy_timeout(connection_, 10000);
}

ReadOnlySqliteDatabase::~ReadOnlySqliteDatabase() {
    // sqlite3_close refuses while prepared statements remain on the connection, so this has to
    // come first.
    ForgetStatements();
    sqlite3_close(connection_);
}

void ReadOnlySqliteDatabase::Execute(std::string_view sql) {
    Run(sql);
}

void ReadOnlySqliteDatabase::BeginWrite() {
    throw StoreError("the library is open for reading only");
}

void ReadOnlySqliteDatabase::BeginRead() {
    // A plain BEGIN is deferred: SQLite takes the read lock at the first read, not here.
    Execute("BEGIN");
}

std::unique_ptr<Statement> ReadOnlySqliteDatabase::NewStatement(std::string_view sql) {
    return std::make_unique<SqliteStatement>(connection_, sql);
}

} // namespace ulklibrary
