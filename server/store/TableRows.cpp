/*
 * Reads a library table row by row in a fixed order, and hashes rows so that their contents can be
 * compared. Next steps the current query and copies the row into values_. SQLite reads the table
 * with one query; PostgreSQL reads batches of at most batchRows rows, and StartQuery resumes each
 * after the last row read. That position is the key still held in values_, or storedOrder_ for a
 * table without a key, so values_ must stay untouched between calls of Next.
 */
#include "TableRows.h"

#include <sodium.h>

namespace ulklibrary {

namespace {

// The column a table without a key is read in the order of.
const char* StoredOrderColumn(SqlDialect dialect) {
    return dialect == SqlDialect::Sqlite ? "rowid" : "id";
}

// Feeds the number as eight bytes, lowest first, whatever the machine's own byte order, so a
// digest does not depend on the machine: 258 goes in as 02 01 and six zero bytes.
void Hash(crypto_generichash_state& state, std::uint64_t number) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(number >> (8 * i));
    crypto_generichash_update(&state, bytes, sizeof bytes);
}

// A key value for a message: printable ASCII as it is, other bytes as \xNN,
// and no more than a line's worth.
std::string Printable(const std::string& bytes) {
    // Counts bytes of the key, not characters written: 40 escaped bytes make 160 characters.
    constexpr std::size_t kLongest = 40;
    std::string text = "\"";
    for (std::size_t i = 0; i < bytes.size() && i < kLongest; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // The quote and the backslash are escaped as well, so a quote inside the value cannot pass
        // for its end, nor a plain backslash for an escape: a quote comes out as \x22.
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            text.push_back(static_cast<char>(byte));
        } else {
            static const char digits[] = "0123456789abcdef";
            text += "\\x";
            text.push_back(digits[byte >> 4]);
            text.push_back(digits[byte & 0xF]);
        }
    }
    if (bytes.size() > kLongest)
        text += "...";
    return text + "\"";
}

} // namespace

TableRows::TableRows(Database& database, const LibraryTable& table)
    : database_(database), table_(table), batched_(database.Dialect() == SqlDialect::Postgres),
      values_(table.columns.size()) {}

bool TableRows::Next() {
    if (done_)
        return false;
    if (!query_)
        StartQuery();
    for (;;) {
        Statement& query = **query_;
        if (query.Step()) {
            for (std::size_t column = 0; column < table_.columns.size(); ++column) {
                const int index = static_cast<int>(column);
                // A NULL is refused because it would otherwise read as 0 or as an empty string and
                // pass for a real value.
                if (query.IsNull(index))
                    throw StoreError(std::string("a row of ") + table_.name + " has no " +
                                     table_.columns[column].name);
                if (table_.columns[column].type == ColumnType::Integer)
                    values_[column].integer = query.Integer(index);
                else
                    values_[column].bytes = query.Bytes(index);
            }
            // QuerySql selects the ordering column after the listed ones, so its index is the
            // number of columns.
            if (table_.keyColumns == 0)
                storedOrder_ = query.Integer(static_cast<int>(table_.columns.size()));
            ++read_;
            ++readInBatch_;
            return true;
        }
        // A short batch was the last one. A full one may have been, so another query has to find
        // out: 32 rows with batchRows 16 take three queries, the third giving no row. batchRows
        // must be above 0, or an empty batch would count as full.
        const bool batchWasFull = readInBatch_ == table_.batchRows;
        query_.reset();
        if (!batched_ || !batchWasFull) {
            done_ = true;
            return false;
        }
        StartQuery();
    }
}

void TableRows::StartQuery() {
    // read_ counts the rows of all batches, so it is 0 only when no row has been read and there is
    // no position to resume from.
    const bool afterLast = read_ > 0;
    query_.reset();
    // The handle Prepare gives goes at the end of this line; the one kept
    // here resets the same cached statement when it goes.
    query_.emplace(*database_.Prepare(QuerySql(batched_ && afterLast)));
    readInBatch_ = 0;
    if (!batched_ || !afterLast)
        return;
    Statement& query = **query_;
    if (table_.keyColumns == 0) {
        query.Bind(1, storedOrder_);
        return;
    }
    // values_ still holds the last row of the batch before, and the key columns come first in the
    // table's list, so they match the placeholders in order.
    for (std::size_t column = 0; column < table_.keyColumns; ++column)
        BindColumnValue(query, static_cast<int>(column) + 1, table_.columns[column].type,
                        values_[column]);
}

// Builds the select for a first or a later batch. Quoting aside, a table keyed by a and b with
// batchRows 16 continues with WHERE (a, b) > (?, ?) ORDER BY a, b LIMIT 16. The row comparison
// follows the same order as ORDER BY, so batches neither overlap nor leave gaps, provided that no
// two rows share a key.
std::string TableRows::QuerySql(bool afterLast) const {
    const SqlDialect dialect = database_.Dialect();
    std::string columns;
    for (const TableColumn& column : table_.columns)
        columns += (columns.empty() ? "" : ", ") + column.QuotedNameIn(dialect);
    std::string key;
    std::string placeholders;
    if (table_.keyColumns == 0) {
        key = StoredOrderColumn(dialect);
        columns += std::string(", ") + key;
        placeholders = "?";
    }
    for (std::size_t column = 0; column < table_.keyColumns; ++column) {
        key += (column ? ", " : "") + table_.columns[column].QuotedNameIn(dialect);
        placeholders += column ? ", ?" : "?";
    }
    std::string sql = "SELECT " + columns + " FROM " + table_.name;
    if (afterLast)
        sql += " WHERE (" + key + ") > (" + placeholders + ")";
    sql += " ORDER BY " + key;
    if (batched_)
        sql += " LIMIT " + std::to_string(table_.batchRows);
    return sql;
}

// Names the row Next read last, so it has meaning only after Next has returned true. Integer keys
// give words such as "book 7, page 12"; a table without a key gives the row's place, counted from
// 1.
std::string TableRows::Describe() const {
    if (table_.keyColumns == 0)
        return "row " + std::to_string(read_) + " in stored order";
    std::string words;
    for (std::size_t column = 0; column < table_.keyColumns; ++column) {
        const TableColumn& key = table_.columns[column];
        words += std::string(column ? ", " : "") + key.name + " ";
        words += key.type == ColumnType::Integer ? std::to_string(values_[column].integer)
                                                 : Printable(values_[column].bytes);
    }
    return words;
}

std::int64_t TableRows::Count(Database& database, const LibraryTable& table) {
    auto count = database.Prepare(std::string("SELECT count(*) FROM ") + table.name);
    // count(*) gives one row even for an empty table, whose count is then 0.
    if (!count->Step())
        throw StoreError(std::string("cannot count the rows of ") + table.name);
    return count->Integer(0);
}

// Hashes each column as its type byte, then an integer's eight bytes, or a length and the bytes.
// The length keeps neighbours apart: without it "ab", "c" and "a", "bc" would hash alike. values
// needs an entry for each of columns, in the same order, and digests are comparable only between
// equal column lists.
RowDigest TableRows::DigestOf(const std::vector<TableColumn>& columns,
                              const std::vector<ColumnValue>& values) {
    crypto_generichash_state state;
    RowDigest digest{};
    crypto_generichash_init(&state, nullptr, 0, digest.size());
    for (std::size_t column = 0; column < columns.size(); ++column) {
        const auto type = static_cast<unsigned char>(columns[column].type);
        crypto_generichash_update(&state, &type, 1);
        if (columns[column].type == ColumnType::Integer) {
            Hash(state, static_cast<std::uint64_t>(values[column].integer));
        } else {
            const std::string& bytes = values[column].bytes;
            Hash(state, bytes.size());
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()),
                                      bytes.size());
        }
    }
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
}

} // namespace ulklibrary
