#pragma once

#include "Database.h"

#include <string>

struct pg_conn;
struct pg_result;

namespace ulklibrary {

// One connection to a library in a PostgreSQL database, through libpq.
// Every commit waits until it is durable on the server (synchronous_commit
// on). A write transaction takes one advisory lock of the database for its
// whole length, so writers go one at a time as on SQLite, on every node.
class PostgresDatabase : public Database {
public:
    // Refuses a connection string that holds a password; throws
    // StoreUnavailable when the server cannot be reached.
    PostgresDatabase(const StoreLocation& location, OpenMode mode);
    ~PostgresDatabase() override;

    SqlDialect Dialect() const override { return SqlDialect::Postgres; }
    void Execute(std::string_view sql) override;
    int Changes() const override { return changes_; }
    void BeginWrite() override;
    void BeginRead() override;
    void Commit() override;
    void Rollback() override;
    bool Usable() const override;

    // For PostgresStatement.
    pg_conn* Connection() const { return connection_; }
    std::string NewStatementName() { return "ulk" + std::to_string(++statements_); }
    // Throws for a result that is not a success (and frees it): a
    // StoreUnavailable when the connection is gone, else a StoreError with
    // the server's primary message, which names no bound value.
    void Check(pg_result* result, std::string_view what);
    void NoteChanges(const pg_result* result);

    // The key of the advisory lock that write transactions take.
    static constexpr long long kWriteLock = 0x756c6b6c6962; // "ulklib"

protected:
    std::unique_ptr<Statement> NewStatement(std::string_view sql) override;

private:
    // Runs sql by the simple protocol; the result's command tag.
    std::string Simple(std::string_view sql);

    pg_conn* connection_ = nullptr;
    std::string description_; // of the location, without a password
    int changes_ = 0;
    int statements_ = 0;
    bool broken_ = false; // the server ended the session, or it cannot be reached
};

} // namespace ulklibrary
