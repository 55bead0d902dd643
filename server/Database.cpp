#include "Database.h"

#include <mutex>
#include <sqlite3.h>

namespace ulklibrary {

namespace {

[[noreturn]] void Fail(sqlite3* connection, std::string_view what) {
    std::string message(what);
    if (connection) {
        message += ": ";
        message += sqlite3_errmsg(connection);
    }
    throw StoreError(message);
}

// Before SQLite's first use: no memory statistics, which would take one
// global lock on every allocation of every connection.
void ConfigureSqlite() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

} // namespace

Statement::Statement(sqlite3* connection, std::string_view sql) : connection_(connection) {
    if (sqlite3_prepare_v3(connection, sql.data(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) != SQLITE_OK)
        Fail(connection, "cannot prepare a statement");
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK)
        Fail(connection_, "cannot bind a value");
    return *this;
}

Statement& Statement::BindBlob(int index, std::string_view value) {
    // A zero-length blob must still be a blob, not NULL.
    static const char empty = 0;
    const char* data = value.empty() ? &empty : value.data();
    if (sqlite3_bind_blob64(statement_, index, data, value.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail(connection_, "cannot bind a value");
    return *this;
}

Statement& Statement::BindText(int index, std::string_view value) {
    if (sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK)
        Fail(connection_, "cannot bind a value");
    return *this;
}

bool Statement::Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    Fail(connection_, "database error");
}

void Statement::Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string Statement::Bytes(int column) const {
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    if (!data || size <= 0)
        return {};
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

Database::Database(const std::filesystem::path& path, OpenMode mode) {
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
    // BitmapCache.
    Execute("PRAGMA mmap_size=0");
    Execute("PRAGMA cache_size=-16384");
}

Database::~Database() {
    statements_.clear();
    sqlite3_close(connection_);
}

void Database::Execute(std::string_view sql) {
    const std::string text(sql);
    char* message = nullptr;
    if (sqlite3_exec(connection_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string reason = message ? message : "unknown error";
        sqlite3_free(message);
        throw StoreError("database error: " + reason);
    }
}

Database::Scoped Database::Prepare(std::string_view sql) {
    // Looked up by the view: no allocation on the way to a cached statement.
    auto found = statements_.find(sql);
    if (found == statements_.end())
        found = statements_.emplace(std::string(sql), std::make_unique<Statement>(connection_, sql))
                    .first;
    found->second->Reset();
    return Scoped(*found->second);
}

std::int64_t Database::LastInsertId() const {
    return sqlite3_last_insert_rowid(connection_);
}

int Database::Changes() const {
    return sqlite3_changes(connection_);
}

Transaction::Transaction(Database& database) : database_(database) {
    database_.Execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!done_) {
        try {
            database_.Execute("ROLLBACK");
        } catch (const StoreError&) {
            // The transaction is gone either way; nothing more to undo.
        }
    }
}

void Transaction::Commit() {
    database_.Execute("COMMIT");
    done_ = true;
}

} // namespace ulklibrary
