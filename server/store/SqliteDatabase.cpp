#include "SqliteDatabase.h"

#include "SqliteStatement.h"

#include <mutex>
#include <sqlite3.h>

namespace ulklibrary {

namespace {

// Before SQLite's first use: no memory statistics, which would take one
// global lock on every allocation of every connection.
void ConfigureSqlite() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

} // namespace

void SqliteDatabase::Fail(sqlite3* connection, std::string_view what) {
    std::string message(what);
    if (connection) {
        message += ": ";
        message += sqlite3_errmsg(connection);
    }
    throw StoreError(message);
}

SqliteDatabase::SqliteDatabase(const std::filesystem::path& path, OpenMode mode) {
    ConfigureSqlite();
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    if (mode == OpenMode::MustExist && !exists)
        throw StoreError("no library at " + path.string());
    if (mode == OpenMode::MustNotExist && exists)
        throw StoreError("a file already exists at " + path.string());
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                      (mode == OpenMode::MustNotExist ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &connection_, flags, nullptr) != SQLITE_OK) {
        const std::string message = "cannot open " + path.string() + ": " +
                                    (connection_ ? sqlite3_errmsg(connection_) : "out of memory");
        sqlite3_close(connection_);
        connection_ = nullptr;
        throw StoreError(message);
    }
    sqlite3_extended_result_codes(connection_, 1);
    sqlite3_busy_timeout(connection_, 10000);
    // WAL lets readers run beside the one writer. synchronous=FULL syncs the
    // log at every commit, so an acknowledged write survives a power cut as
    // well as a killed process (NORMAL would only survive the latter).
    Execute("PRAGMA journal_mode=WAL");
    Execute("PRAGMA synchronous=FULL");
    Execute("PRAGMA foreign_keys=ON");
    // No memory map: after every commit each connection's next read drops
    // and remaps the whole file, and each unmap stops every core of the
    // process to flush its address translations. With writes committing
    // hundreds of times a second that cost far more than the reads saved;
    // pages come from SQLite's own cache instead, and bitmaps from
    // ReadCache.
    Execute("PRAGMA mmap_size=0");
    Execute("PRAGMA cache_size=-16384");
}

SqliteDatabase::~SqliteDatabase() {
    ForgetStatements();
    sqlite3_close(connection_);
}

void SqliteDatabase::Execute(std::string_view sql) {
    const std::string text(sql);
    char* message = nullptr;
    if (sqlite3_exec(connection_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string reason = message ? message : "unknown error";
        sqlite3_free(message);
        throw StoreError("database error: " + reason);
    }
}

std::unique_ptr<Statement> SqliteDatabase::NewStatement(std::string_view sql) {
    return std::make_unique<SqliteStatement>(connection_, sql);
}

int SqliteDatabase::Changes() const {
    return sqlite3_changes(connection_);
}

void SqliteDatabase::BeginWrite() {
    Run("BEGIN IMMEDIATE");
}

void SqliteDatabase::BeginRead() {
    // Deferred: the read lock is taken by the first read, and the snapshot
    // it sees holds until the end.
    Run("BEGIN");
}

} // namespace ulklibrary
