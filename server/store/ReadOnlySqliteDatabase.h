#pragma once

#include "Database.h"

#include <filesystem>

struct sqlite3;

namespace ulklibrary {

// A library file opened for reading only, so that nothing done through it
// can change the file: not even the schema steps that opening a library for
// use would run.
class ReadOnlySqliteDatabase : public Database {
public:
    explicit ReadOnlySqliteDatabase(const std::filesystem::path& path);
    ~ReadOnlySqliteDatabase() override;

    SqlDialect Dialect() const override { return SqlDialect::Sqlite; }
    // One statement at a time: all a reader of the file runs.
    void Execute(std::string_view sql) override;
    int Changes() const override { return 0; }
    void BeginWrite() override;
    void BeginRead() override;

protected:
    std::unique_ptr<Statement> NewStatement(std::string_view sql) override;

private:
    sqlite3* connection_ = nullptr;
};

} // namespace ulklibrary
