/*
 * Declares the SQLite form of Statement, which owns its sqlite3_stmt but borrows the connection,
 * so it must be destroyed before that connection is closed.
 */
#pragma once

#include "Database.h"

// Declared here so that including this header does not pull in sqlite3.h.
struct sqlite3;
struct sqlite3_stmt;

namespace ulklibrary {

// A statement prepared on one SQLite connection.
class SqliteStatement : public Statement {
public:
    SqliteStatement(sqlite3* connection, std::string_view sql);
    ~SqliteStatement() override;

    Statement& Bind(int index, std::int64_t value) override;
    using Statement::Bind;
    Statement& BindBlob(int index, std::string_view value) override;
    Statement& BindText(int index, std::string_view value) override;

    bool Step() override;
    void Reset() override;

    std::int64_t Integer(int column) const override;
    std::string Bytes(int column) const override;
    bool IsNull(int column) const override;

private:
    sqlite3* connection_;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace ulklibrary
