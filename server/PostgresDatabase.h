#pragma once

#include "Database.h"

namespace ulklibrary {

// One connection to a library in a PostgreSQL database.
class PostgresDatabase : public Database {
public:
    PostgresDatabase(const StoreLocation& location, OpenMode mode);
    ~PostgresDatabase() override;

    SqlDialect Dialect() const override { return SqlDialect::Postgres; }
    void Execute(std::string_view sql) override;
    int Changes() const override;
    void BeginWrite() override;
    void BeginRead() override;

protected:
    std::unique_ptr<Statement> NewStatement(std::string_view sql) override;
};

} // namespace ulklibrary
