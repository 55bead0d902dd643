#pragma once

#include "Database.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ulklibrary {

// What a migration reads a column as and binds it as. Bytes are blobs (book
// text is Windows-1252); Text is UTF-8, a TEXT column in PostgreSQL.
enum class ColumnType { Integer, Bytes, Text };

struct TableColumn {
    const char* name;
    ColumnType type;
    // Where the column has another name in PostgreSQL; null when it has not.
    const char* postgresName = nullptr;

    const char* NameIn(SqlDialect dialect) const {
        return dialect == SqlDialect::Postgres && postgresName ? postgresName : name;
    }
    // Quoted, since "user" and "end" are reserved words in PostgreSQL.
    std::string QuotedNameIn(SqlDialect dialect) const {
        return std::string("\"") + NameIn(dialect) + "\"";
    }
};

// One value of a row: integer for Integer columns, bytes for the others.
struct ColumnValue {
    std::int64_t integer = 0;
    std::string bytes;
};

// Binds value, of a column of type, as parameter index of statement.
void BindColumnValue(Statement& statement, int index, ColumnType type, const ColumnValue& value);

// A table of the library as a migration copies and checks it: its columns,
// and the order its rows are read in, the same in both databases.
struct LibraryTable {
    const char* name;
    std::vector<TableColumn> columns;
    // The leading columns that tell one row from every other, the order of
    // reading. 0 for a table without such a key: its rows are read in the
    // order they were stored (SQLite's rowid, PostgreSQL's id), which the copy
    // keeps without copying those numbers.
    std::size_t keyColumns;
    // Rows read at once where a database hands over whole results; fewer for
    // tables of large rows, so that memory stays bounded.
    int batchRows;

    // The tables copied as they are, parents before the rows that name them.
    static const std::vector<LibraryTable>& Copied();
    // The pages among them, whose visible text the search text is made of.
    static const LibraryTable& Pages();
    // The search text of every page, made again from the pages' visible text
    // in the form the target database indexes (see SearchText).
    static const LibraryTable& PageSearch();
};

} // namespace ulklibrary
