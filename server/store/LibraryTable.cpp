/*
 * Describes, as constant data, the tables a migration moves between SQLite and PostgreSQL, and
 * binds a single value by its column type. The type in a column's description selects both the
 * member of a ColumnValue that is read and the bind call that receives it. The descriptions are
 * built on first use and then shared read-only, so the references handed out stay valid until the
 * program exits.
 */
#include "LibraryTable.h"

namespace ulklibrary {

namespace {

constexpr ColumnType kInteger = ColumnType::Integer;
constexpr ColumnType kBytes = ColumnType::Bytes;
constexpr ColumnType kText = ColumnType::Text;

} // namespace

// Bytes and Text both take value.bytes and differ only in the bind call; value.integer is then
// ignored. Nothing checks that the caller filled the member that type selects.
void BindColumnValue(Statement& statement, int index, ColumnType type, const ColumnValue& value) {
    if (type == ColumnType::Integer)
        statement.Bind(index, value.integer);
    else if (type == ColumnType::Bytes)
        statement.BindBlob(index, value.bytes);
    else
        statement.BindText(index, value.bytes);
}

const std::vector<LibraryTable>& LibraryTable::Copied() {
    // Column order matters, because the key is a count of leading columns: the 3 of index_rows
    // means book, word_key and position together. Table order matters too: bitmaps stand before
    // pictures, whose rows carry their digests.
    static const std::vector<LibraryTable> tables{
        {"books",
         {{"id", kInteger},
          {"title", kBytes},
          {"author", kBytes},
          {"page_count", kInteger},
          {"has_contents", kInteger},
          {"edition", kInteger}},
         1,
         1000},
        {"users", {{"id", kInteger}, {"name", kBytes}, {"password_hash", kText}}, 1, 1000},
        {"pages",
         {{"book", kInteger}, {"page", kInteger}, {"markup", kBytes}, {"visible_text", kBytes}},
         2,
         200},
        {"contents",
         {{"book", kInteger},
          {"position", kInteger},
          {"entry_id", kInteger},
          {"parent_id", kInteger},
          {"page", kInteger},
          {"title", kBytes}},
         2,
         1000},
        {"index_rows",
         {{"book", kInteger},
          {"word_key", kBytes},
          {"position", kInteger},
          {"word", kBytes},
          {"page", kInteger},
          {"chapter", kBytes},
          {"context", kBytes}},
         3,
         1000},
        // Large rows: a few at a time.
        {"bitmaps", {{"digest", kBytes}, {"data", kBytes}}, 1, 16},
        {"pictures",
         {{"book", kInteger},
          {"page", kInteger},
          {"number", kInteger},
          {"caption", kBytes},
          {"type", kText},
          {"small_width", kInteger},
          {"small_height", kInteger},
          {"large_width", kInteger},
          {"large_height", kInteger},
          {"small_digest", kBytes},
          {"large_digest", kBytes}},
         3,
         1000},
        {"highlights",
         {{"user", kInteger}, {"book", kInteger}, {"page", kInteger}, {"records", kBytes}},
         3,
         500},
        {"notes",
         {{"user", kInteger},
          {"book", kInteger},
          {"page", kInteger},
          {"number", kInteger},
          {"text", kBytes}},
         4,
         200},
        {"unplaced_annotations",
         {{"user", kInteger},
          {"book", kInteger},
          {"kind", kText},
          {"page", kInteger},
          {"number", kInteger},
          {"start", kInteger},
          {"end", kInteger},
          {"text", kBytes},
          {"caption", kBytes}},
         0,
         500},
    };
    return tables;
}

const LibraryTable& LibraryTable::Pages() {
    // Found by position: books is 0, users 1, pages 2. A table put in or moved ahead of pages must
    // change this index.
    return Copied()[2];
}

const LibraryTable& LibraryTable::PageSearch() {
    // The third name makes NameIn give folded_text for PostgreSQL and text otherwise.
    static const LibraryTable table{
        "page_search",
        {{"book", kInteger}, {"page", kInteger}, {"text", kText, "folded_text"}},
        2,
        200};
    return table;
}

} // namespace ulklibrary
