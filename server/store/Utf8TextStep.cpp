#include "Utf8TextStep.h"

#include "Database.h"
#include "LibraryTable.h"
#include "SearchText.h"
#include "TableRows.h"
#include "server/books/IndexBuilder.h"
#include "text/Windows1252.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ulklibrary {

namespace {

// A table whose rows are told apart by integer keys, and its text columns.
struct TextTable {
    const char* name;
    std::vector<const char*> keys; // quoted where PostgreSQL needs it; empty: rowid or id
    std::vector<const char*> texts;
    std::size_t batchRows;
};

std::string Joined(const std::vector<std::string>& names, const char* separator) {
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : separator) + name;
    return joined;
}

struct TextRow {
    std::vector<std::int64_t> key;
    std::vector<std::string> texts;
};

// Reads the table a batch at a time in the order of its key (a statement
// that reads a table is done before that table is written) and writes back
// each row that holds a byte outside ASCII, which alone changes. onRow sees
// every row with its texts converted.
template <typename OnRow>
void ConvertTable(Database& database, const TextTable& table, OnRow onRow) {
    std::vector<std::string> keys;
    for (const char* key : table.keys)
        keys.emplace_back(key);
    if (keys.empty())
        keys.emplace_back(database.Dialect() == SqlDialect::Sqlite ? "rowid" : "id");
    std::vector<std::string> texts(table.texts.begin(), table.texts.end());
    std::vector<std::string> placeholders(keys.size(), "?");
    const std::string columns = Joined(keys, ", ") + ", " + Joined(texts, ", ");
    const std::string order =
        " ORDER BY " + Joined(keys, ", ") + " LIMIT " + std::to_string(table.batchRows);
    const std::string first = "SELECT " + columns + " FROM " + table.name + order;
    const std::string next = "SELECT " + columns + " FROM " + table.name + " WHERE (" +
                             Joined(keys, ", ") + ") > (" + Joined(placeholders, ", ") + ")" +
                             order;
    std::vector<std::string> sets;
    for (const std::string& text : texts)
        sets.push_back(text + " = ?");
    std::vector<std::string> matches;
    for (const std::string& key : keys)
        matches.push_back(key + " = ?");
    const std::string update = std::string("UPDATE ") + table.name + " SET " + Joined(sets, ", ") +
                               " WHERE " + Joined(matches, " AND ");

    std::vector<std::int64_t> last;
    for (;;) {
        std::vector<TextRow> rows;
        {
            auto query = database.Prepare(last.empty() ? first : next);
            for (std::size_t k = 0; k < last.size(); ++k)
                query->Bind(static_cast<int>(k + 1), last[k]);
            while (query->Step()) {
                TextRow& row = rows.emplace_back();
                for (std::size_t k = 0; k < keys.size(); ++k)
                    row.key.push_back(query->Integer(static_cast<int>(k)));
                for (std::size_t t = 0; t < texts.size(); ++t)
                    row.texts.push_back(query->Bytes(static_cast<int>(keys.size() + t)));
            }
        }
        for (TextRow& row : rows) {
            bool changed = false;
            for (std::string& text : row.texts)
                if (!windows1252::IsAscii(text)) {
                    text = windows1252::ToUtf8Exact(text);
                    changed = true;
                }
            if (changed) {
                auto write = database.Prepare(update);
                int index = 1;
                for (const std::string& text : row.texts)
                    write->BindBlob(index++, text);
                for (const std::int64_t key : row.key)
                    write->Bind(index++, key);
                write->Step();
            }
            onRow(row);
        }
        if (rows.size() < table.batchRows)
            return;
        last = rows.back().key;
    }
}

void ConvertTable(Database& database, const TextTable& table) {
    ConvertTable(database, table, [](const TextRow&) {});
}

void InsertSearchText(Database& database, const TextRow& page) {
    const SqlDialect dialect = database.Dialect();
    auto search =
        database.Prepare(dialect == SqlDialect::Sqlite
                             ? "INSERT INTO page_search(text, book, page) VALUES(?, ?, ?)"
                             : "INSERT INTO page_search(folded_text, book, page) VALUES(?, ?, ?)");
    search->BindText(1, SearchText(dialect, page.texts[1]));
    search->Bind(2, page.key[0]).Bind(3, page.key[1]);
    search->Step();
}

// The index rows, from the table the step's SQL renamed into the new one:
// their key is the folded word, made again from the converted word by the
// folding new imports and lookups use (for the code page's letters the same
// key but for "µ", which Unicode folds to "μ").
void MoveIndexRows(Database& database) {
    LibraryTable old = LibraryTable::Copied()[4];
    old.name = "index_rows_windows1252";
    {
        TableRows rows(database, old);
        while (rows.Next()) {
            std::vector<ColumnValue> values = rows.Values();
            for (const std::size_t text : {3, 5, 6})
                values[text].bytes = windows1252::ToUtf8Exact(values[text].bytes);
            values[1].bytes = IndexWordKey(values[3].bytes);
            auto insert = database.Prepare("INSERT INTO index_rows(book, word_key, position, "
                                           "word, page, chapter, context) "
                                           "VALUES(?, ?, ?, ?, ?, ?, ?)");
            for (std::size_t column = 0; column < values.size(); ++column)
                BindColumnValue(*insert, static_cast<int>(column + 1), old.columns[column].type,
                                values[column]);
            insert->Step();
        }
    }
    database.Execute("DROP TABLE index_rows_windows1252");
}

} // namespace

void ConvertTextsToUtf8(Database& database) {
    ConvertTable(database, {"books", {"id"}, {"title", "author"}, 1000});
    // Every page's search text is made again, in the pages' order, from its
    // new visible text: the search helper's form of it is SearchText's.
    database.Execute("DELETE FROM page_search");
    ConvertTable(database, {"pages", {"book", "page"}, {"markup", "visible_text"}, 200},
                 [&](const TextRow& page) { InsertSearchText(database, page); });
    ConvertTable(database, {"contents", {"book", "position"}, {"title"}, 1000});
    ConvertTable(database, {"pictures", {"book", "page", "number"}, {"caption"}, 1000});
    ConvertTable(database, {"highlights", {"\"user\"", "book", "page"}, {"records"}, 500});
    ConvertTable(database, {"notes", {"\"user\"", "book", "page", "number"}, {"text"}, 200});
    ConvertTable(database, {"unplaced_annotations", {}, {"text", "caption"}, 500});
    MoveIndexRows(database);
}

} // namespace ulklibrary
