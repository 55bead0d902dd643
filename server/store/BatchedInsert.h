#pragma once

#include "Database.h"
#include "LibraryTable.h"
#include "TableRows.h"

#include <vector>

namespace ulklibrary {

// Rows of one table inserted many to a statement ("VALUES (...), (...)"):
// one round trip to a database server carries a batch of the table's
// batchRows (or a few MiB of large rows), not one row. Holds at most one
// batch; Flush sends what is left.
class BatchedInsert {
public:
    BatchedInsert(Database& database, const LibraryTable& table);
    BatchedInsert(const BatchedInsert&) = delete;
    BatchedInsert& operator=(const BatchedInsert&) = delete;

    void Add(std::vector<ColumnValue> values);
    void Flush();

    // "INSERT INTO table(columns) VALUES(?, ...)", with rows lists of values.
    static std::string Sql(SqlDialect dialect, const LibraryTable& table, std::size_t rows = 1);

private:
    Database& database_;
    const LibraryTable& table_;
    std::vector<std::vector<ColumnValue>> rows_;
    std::size_t bytes_ = 0; // of the values in rows_
};

} // namespace ulklibrary
