#include "Database.h"

#include "PostgresDatabase.h"
#include "SqliteDatabase.h"
#include "StoreLocation.h"

namespace ulklibrary {

std::unique_ptr<Database> Database::Open(const StoreLocation& location, OpenMode mode) {
    if (location.IsPostgres())
        return std::make_unique<PostgresDatabase>(location, mode);
    return std::make_unique<SqliteDatabase>(location.File(), mode);
}

Database::Scoped Database::Prepare(std::string_view sql) {
    // Looked up by the view: no allocation on the way to a cached statement.
    auto found = statements_.find(sql);
    if (found == statements_.end())
        found = statements_.emplace(std::string(sql), NewStatement(sql)).first;
    found->second->Reset();
    return Scoped(*found->second);
}

void Database::Run(std::string_view sql) {
    auto statement = Prepare(sql);
    statement->Step();
}

Transaction::Transaction(Database& database) : database_(database) {
    database_.BeginWrite();
}

Transaction::~Transaction() {
    if (!done_) {
        try {
            database_.Rollback();
        } catch (const StoreError&) {
            // The transaction is gone either way; nothing more to undo.
        }
    }
}

void Transaction::Commit() {
    database_.Commit();
    done_ = true;
}

} // namespace ulklibrary
