#pragma once

#include "Database.h"

#include <filesystem>

struct sqlite3;

namespace ulklibrary {

// One connection to a library file, in WAL mode, syncing every commit.
class SqliteDatabase : public Database {
public:
    SqliteDatabase(const std::filesystem::path& path, OpenMode mode);
    ~SqliteDatabase() override;

    SqlDialect Dialect() const override { return SqlDialect::Sqlite; }
    void Execute(std::string_view sql) override;
    int Changes() const override;
    void BeginWrite() override;
    void BeginRead() override;

    // Throws StoreError with what, and SQLite's reason when there is a
    // connection to ask.
    [[noreturn]] static void Fail(sqlite3* connection, std::string_view what);

protected:
    std::unique_ptr<Statement> NewStatement(std::string_view sql) override;

private:
    sqlite3* connection_ = nullptr;
};

} // namespace ulklibrary
