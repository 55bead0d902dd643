#pragma once

#include "Database.h"
#include "LibraryTable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ulklibrary {

// A hash of every value of a row with its type and length, so that rows of
// different values never hash alike by running one value into the next.
using RowDigest = std::array<unsigned char, 32>;

// The rows of one table in the order of its key, one at a time, holding only
// the current one. SQLite hands over a result row by row, so there one query
// walks the table; PostgreSQL sends a query's whole result at once, so there
// the rows come in batches of the table's batchRows, each starting after the
// key of the last row read.
class TableRows {
public:
    TableRows(Database& database, const LibraryTable& table);
    TableRows(const TableRows&) = delete;
    TableRows& operator=(const TableRows&) = delete;

    // Steps to the next row; false when there is none.
    bool Next();
    const std::vector<ColumnValue>& Values() const { return values_; }
    RowDigest Digest() const { return DigestOf(table_.columns, values_); }
    // The key of the current row in words, for messages: "book 3, page 11".
    std::string Describe() const;

    // The rows of the table, counted by the database.
    static std::int64_t Count(Database& database, const LibraryTable& table);
    static RowDigest DigestOf(const std::vector<TableColumn>& columns,
                              const std::vector<ColumnValue>& values);

private:
    void StartQuery();
    std::string QuerySql(bool afterLast) const;

    Database& database_;
    const LibraryTable& table_;
    const bool batched_;
    std::optional<Database::Scoped> query_;
    std::vector<ColumnValue> values_;
    // The hidden order of a table without a key: the current row's rowid or id.
    std::int64_t storedOrder_ = 0;
    std::int64_t read_ = 0;
    int readInBatch_ = 0;
    bool done_ = false;
};

} // namespace ulklibrary
