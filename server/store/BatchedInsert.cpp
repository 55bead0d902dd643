#include "BatchedInsert.h"

namespace ulklibrary {

BatchedInsert::BatchedInsert(Database& database, const LibraryTable& table)
    : database_(database), table_(table) {
    rows_.reserve(static_cast<std::size_t>(table.batchRows));
}

namespace {

// A batch goes as soon as it holds this many bytes, whatever its rows.
constexpr std::size_t kMostBytes = 4 << 20;

} // namespace

void BatchedInsert::Add(std::vector<ColumnValue> values) {
    for (const ColumnValue& value : values)
        bytes_ += sizeof value.integer + value.bytes.size();
    rows_.push_back(std::move(values));
    if (rows_.size() == static_cast<std::size_t>(table_.batchRows) || bytes_ >= kMostBytes)
        Flush();
}

void BatchedInsert::Flush() {
    if (rows_.empty())
        return;
    // A few statements per table: the full batch, and shorter ones of large
    // rows or at the end.
    auto insert = database_.Prepare(Sql(database_.Dialect(), table_, rows_.size()));
    int parameter = 1;
    for (const std::vector<ColumnValue>& row : rows_) {
        for (std::size_t column = 0; column < table_.columns.size(); ++column)
            BindColumnValue(*insert, parameter++, table_.columns[column].type, row[column]);
    }
    insert->Step();
    rows_.clear();
    bytes_ = 0;
}

std::string BatchedInsert::Sql(SqlDialect dialect, const LibraryTable& table, std::size_t rows) {
    std::string columns;
    std::string row;
    for (const TableColumn& column : table.columns) {
        columns += (columns.empty() ? "" : ", ") + column.QuotedNameIn(dialect);
        row += row.empty() ? "(?" : ", ?";
    }
    row += ")";
    std::string sql = std::string("INSERT INTO ") + table.name + "(" + columns + ") VALUES";
    for (std::size_t i = 0; i < rows; ++i)
        sql += (i ? ", " : " ") + row;
    return sql;
}

} // namespace ulklibrary
