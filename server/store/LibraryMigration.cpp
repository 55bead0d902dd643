/*
 * Copies a SQLite library into an empty library of this build's schema and proves the copy before
 * keeping it. Run leads: it settles which file to read, opens a read snapshot there and a write
 * transaction on the target, copies table by table, carries the numbering over, then compares both
 * sides row by row. The comparison runs inside the still open transaction, so an exception at any
 * step before the commit leaves the target unchanged. Copying and checking both make search rows
 * through SearchRow, so the two cannot drift apart.
 */
#include "LibraryMigration.h"

#include "BatchedInsert.h"
#include "Database.h"
#include "LibraryTable.h"
#include "ReadOnlySqliteDatabase.h"
#include "Schema.h"
#include "SearchText.h"
#include "TableRows.h"
#include "UpgradedLibraryCopy.h"

#include <algorithm>
#include <functional>

namespace ulklibrary {

namespace {

// Progress of one table's rows: told for large tables only, some twenty
// times in all and at the end.
class TableProgress {
public:
    // The pointer stays null when there is no callback or the table is small, which turns Done
    // into a single test. Step and table are kept as views, so their strings must outlive this
    // object. A total of 200000 reports every 10000 rows; for 12000 a twentieth would be 600, so
    // the floor of 5000 holds.
    TableProgress(const LibraryMigration::Progress& progress, std::string_view step,
                  std::string_view table, std::int64_t total)
        : progress_(progress && total >= kLargeTable ? &progress : nullptr), step_(step),
          table_(table), total_(total), every_(std::max(kLargeTable, total / 20)) {}

    // With a total of 12000 this reports at 0, 5000, 10000 and 12000: the last through the second
    // condition, as it is no multiple of 5000.
    void Done(std::int64_t done) const {
        if (progress_ && (done % every_ == 0 || done == total_))
            (*progress_)(step_, table_, done, total_);
    }

private:
    static constexpr std::int64_t kLargeTable = 5000;

    const LibraryMigration::Progress* progress_;
    std::string_view step_;
    std::string_view table_;
    std::int64_t total_;
    std::int64_t every_;
};

std::string Rows(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " row" : " rows");
}

// The highest number the library ever gave in table: SQLite keeps it beside
// the table, and the copy goes on after it, so that the number of a book
// removed before the migration is never given again.
std::int64_t NextNumberAfter(Database& source, const char* table) {
    // The result is the highest number given, not the next one; 0 means that no number is known.
    // If books 1 to 5 were added and 5 was removed, seq says 5 and max(id) says 4, so the result
    // is 5.
    std::int64_t highest = 0;
    {
        auto given = source.Prepare("SELECT seq FROM sqlite_sequence WHERE name = ?");
        given->BindText(1, table);
        if (given->Step() && !given->IsNull(0))
            highest = given->Integer(0);
    }
    // Covers a table without a row in sqlite_sequence. max over an empty table still yields one
    // row, holding NULL, hence the second test. A table name cannot be bound as a parameter; the
    // names come from the fixed list in ContinueNumbering.
    auto largest = source.Prepare(std::string("SELECT max(id) FROM ") + table);
    if (largest->Step() && !largest->IsNull(0))
        highest = std::max(highest, largest->Integer(0));
    return highest;
}

// Must run after the rows are in, because inserting rows with their own ids can itself move
// SQLite's counter.
void ContinueNumbering(Database& source, Database& target) {
    for (const char* table : {"books", "users"}) {
        const std::int64_t highest = NextNumberAfter(source, table);
        // Nothing was ever numbered, so the target may start at 1; a PostgreSQL serial sequence
        // would also refuse to be set to 0.
        if (highest == 0)
            continue;
        if (target.Dialect() == SqlDialect::Postgres) {
            // With two arguments setval marks the value as already used: after 5 the next number
            // is 6.
            auto set = target.Prepare("SELECT setval(pg_get_serial_sequence(?, 'id'), ?)");
            set->BindText(1, table).Bind(2, highest);
            set->Step();
            continue;
        }
        {
            // sqlite_sequence has no unique key on name, so an upsert is not possible; the update
            // is tried first and its count of changed rows decides.
            auto update = target.Prepare("UPDATE sqlite_sequence SET seq = ? WHERE name = ?");
            update->Bind(1, highest).BindText(2, table);
            update->Step();
        }
        // No row was there to update, as when all users of the library were removed: the copy
        // inserted none, yet their numbers must stay used.
        if (target.Changes() == 0) {
            auto insert = target.Prepare("INSERT INTO sqlite_sequence(name, seq) VALUES(?, ?)");
            insert->BindText(1, table).Bind(2, highest);
            insert->Step();
        }
    }
}

// The search row the target should hold for a page row of the library.
std::vector<ColumnValue> SearchRow(SqlDialect dialect, const std::vector<ColumnValue>& page) {
    // Picks the page's values by position, so it depends on the column order of
    // LibraryTable::Pages and must yield the order of LibraryTable::PageSearch.
    return {page[0], page[1], {0, SearchText(dialect, page[3].bytes)}};
}

// The copy's rows of table against the library's rows of from, side by
// side in key order: first their counts, then each row's digest against the
// digest of the values the copy should hold for the library's row (the
// same values, unless expected makes them).
std::optional<std::string> FirstDifferenceIn(
    Database& source, const LibraryTable& from, Database& target, const LibraryTable& table,
    const std::function<std::vector<ColumnValue>(const std::vector<ColumnValue>&)>& expected,
    const LibraryMigration::Progress& progress) {
    const std::string name = table.name;
    const std::int64_t rows = TableRows::Count(source, from);
    const std::int64_t copied = TableRows::Count(target, table);
    // Unequal counts end the check here, so the loop below can walk both sides in step and blame a
    // single row for a difference.
    if (rows != copied)
        return name + ": " + Rows(rows) + " in the library, " + std::to_string(copied) +
               " in the copy";
    TableRows original(source, from);
    TableRows copy(target, table);
    const TableProgress told(progress, "checking", name, rows);
    for (std::int64_t done = 0;; ++done) {
        // Told before the next row is read, so the last lap, which finds no row, reports the full
        // count.
        told.Done(done);
        // Both sides advance exactly once per lap. If one ends before the other despite equal
        // counts, the rows are no longer those that were counted.
        const bool more = original.Next();
        if (more != copy.Next())
            return name + ": the rows changed while they were checked";
        if (!more)
            return std::nullopt;
        // Without expected the library row's own digest is wanted; with it, the digest of the
        // derived values, taken over the target table's columns.
        const RowDigest wanted =
            expected ? TableRows::DigestOf(table.columns, expected(original.Values()))
                     : original.Digest();
        if (wanted == copy.Digest())
            continue;
        // Different keys mean that a row is missing or extra at this place; equal keys mean that
        // the row is there with other values.
        const std::string key = original.Describe();
        if (key != copy.Describe())
            return name + ": the copy has " + copy.Describe() + " where the library has " + key;
        return name + ": the row of " + key + " differs";
    }
}

} // namespace

LibraryMigration::LibraryMigration(std::filesystem::path source, StoreLocation target,
                                   Progress progress, Note note)
    : source_(std::move(source)), target_(std::move(target)), progress_(std::move(progress)),
      note_(std::move(note)) {}

std::vector<LibraryMigration::TableFigure> LibraryMigration::Run() {
    std::error_code error;
    // Compares the files themselves, so two paths or a link to one file are caught. With an error
    // code it returns false instead of throwing, as when the target does not exist; opening it
    // below deals with that.
    if (!target_.IsPostgres() && std::filesystem::equivalent(source_, target_.File(), error))
        throw StoreError("the library and its copy are the same file");
    auto source = std::make_unique<ReadOnlySqliteDatabase>(source_);
    std::optional<UpgradedLibraryCopy> upgraded;
    // SourceSchema has already thrown for version 0 and for newer ones.
    if (const int version = SourceSchema(*source); version < kSchemaVersion) {
        if (note_)
            note_(source_.string() + " is of schema " + std::to_string(version) +
                  ", this build writes " + std::to_string(kSchemaVersion) +
                  ": copying from a copy of it brought up to date (the library stays as it is)");
        // The upgraded copy is made from the open library, then source is switched to it: the
        // rows, the numbering and the check all read from the copy from here on.
        upgraded.emplace(*source);
        source = std::make_unique<ReadOnlySqliteDatabase>(upgraded->Path());
    }
    // One snapshot for the copy and the check, whatever a server writes
    // meanwhile.
    source->BeginRead();
    const std::unique_ptr<Database> target = Database::Open(target_, Database::OpenMode::MustExist);
    CheckTargetSchema(*target);
    // The write lock is taken before the test for emptiness, so no other writer can add rows
    // between that test and the copy.
    Transaction transaction(*target);
    RefuseUnlessEmpty(*target);
    std::vector<TableFigure> figures = CopyTables(*source, *target);
    ContinueNumbering(*source, *target);
    // The target's reads use the connection that wrote the rows and so see them uncommitted. The
    // throw passes through transaction, whose destructor rolls back.
    if (const auto difference = FirstDifference(*source, *target, progress_))
        throw StoreError("the copy does not match the library (" + *difference +
                         "); nothing was stored");
    transaction.Commit();
    return figures;
}

int LibraryMigration::SourceSchema(Database& source) const {
    int version = 0;
    try {
        // A file that is no SQLite database fails at this first query, and the catch puts that
        // into words.
        auto query = source.Prepare("PRAGMA user_version");
        query->Step();
        version = static_cast<int>(query->Integer(0));
    } catch (const StoreError& error) {
        throw StoreError(source_.string() + " is not a library (" + error.what() + ")");
    }
    const std::string file = source_.string();
    // SQLite reports 0 for a database whose user_version was never set, such as one made by
    // another program.
    if (version == 0)
        throw StoreError(file + " is not a library");
    if (version > kSchemaVersion)
        throw StoreError(file + " was written by a newer ulklibrary (schema " +
                         std::to_string(version) + ", this build knows " +
                         std::to_string(kSchemaVersion) + ")");
    return version;
}

void LibraryMigration::CheckTargetSchema(Database& target) const {
    const std::string where = target_.Describe();
    int version = 0;
    try {
        // StoreUnavailable is caught before its base StoreError; in the other order a server that
        // is down would be reported as not being a library.
        version = SchemaVersion(target);
    } catch (const StoreUnavailable&) {
        throw;
    } catch (const StoreError&) {
        version = 0;
    }
    if (version == 0)
        throw StoreError(where +
                         " is not a library; make an empty one with \"ulklibrary init "
                         "--store " +
                         where + "\"");
    // The target must match exactly: unlike the source, an older one is not brought up to date
    // here.
    if (version != kSchemaVersion)
        throw StoreError(where + " is a library of schema " + std::to_string(version) +
                         " where this build writes " + std::to_string(kSchemaVersion) +
                         "; migrate copies into a new library made by this build's init");
}

// Goes through all tables before refusing, so the message names everything found, such as "2 rows
// of books, 1 row of users".
void LibraryMigration::RefuseUnlessEmpty(Database& target) const {
    std::string held;
    auto count = [&](const LibraryTable& table) {
        if (const std::int64_t rows = TableRows::Count(target, table))
            held += (held.empty() ? "" : ", ") + Rows(rows) + " of " + table.name;
    };
    for (const LibraryTable& table : LibraryTable::Copied())
        count(table);
    count(LibraryTable::PageSearch());
    if (!held.empty())
        throw StoreError(target_.Describe() + " is not empty (it holds " + held +
                         "); migrate copies only into a new, empty library");
}

std::vector<LibraryMigration::TableFigure> LibraryMigration::CopyTables(Database& source,
                                                                        Database& target) const {
    const SqlDialect dialect = target.Dialect();
    const LibraryTable& search = LibraryTable::PageSearch();
    std::vector<TableFigure> figures;
    for (const LibraryTable& table : LibraryTable::Copied()) {
        const std::int64_t rows = TableRows::Count(source, table);
        BatchedInsert insert(target, table);
        // Each page's search row goes in beside it.
        const bool pages = &table == &LibraryTable::Pages();
        // Set up for each table, but given rows only while pages are copied.
        BatchedInsert searchInsert(target, search);
        TableRows read(source, table);
        const TableProgress told(progress_, "copying", table.name, rows);
        std::int64_t done = 0;
        told.Done(done);
        while (read.Next()) {
            insert.Add(read.Values());
            // The test above compares addresses, so Copied must hand out the very object that
            // Pages returns; with a mere duplicate of it the search table would stay empty.
            if (pages)
                searchInsert.Add(SearchRow(dialect, read.Values()));
            told.Done(++done);
        }
        // Rows may still wait in an unfinished batch; they must be in before the figure is noted
        // and the check counts them.
        insert.Flush();
        searchInsert.Flush();
        figures.push_back({table.name, done});
    }
    return figures;
}

std::optional<std::string> LibraryMigration::FirstDifference(Database& source, Database& target,
                                                             const Progress& progress) {
    for (const LibraryTable& table : LibraryTable::Copied())
        if (auto difference = FirstDifferenceIn(source, table, target, table, {}, progress))
            return difference;
    // The search text is not copied but made again from each page in the
    // target's form, so it is checked against the library's pages.
    const SqlDialect dialect = target.Dialect();
    // Walks the library's pages against the target's search rows, both in key order, with
    // SearchRow making the wanted values just as CopyTables did.
    return FirstDifferenceIn(
        source, LibraryTable::Pages(), target, LibraryTable::PageSearch(),
        [dialect](const std::vector<ColumnValue>& page) { return SearchRow(dialect, page); },
        progress);
}

std::string LibraryMigration::Summary(const std::vector<TableFigure>& figures) {
    // What the user knows them as, one and many.
    struct Words {
        const char* table;
        const char* one;
        const char* many;
    };
    // The order here is the order of the text, and the first five entries are those named outside
    // the brackets.
    static constexpr Words kWords[] = {
        {"books", "book", "books"},
        {"users", "user", "users"},
        {"highlights", "page of highlights", "pages of highlights"},
        {"notes", "note", "notes"},
        {"unplaced_annotations", "annotation kept aside by a new edition",
         "annotations kept aside by a new edition"},
        {"pages", "page", "pages"},
        {"pictures", "picture", "pictures"},
        {"bitmaps", "distinct bitmap", "distinct bitmaps"},
        {"contents", "contents entry", "contents entries"},
        {"index_rows", "index row", "index rows"},
    };
    std::vector<std::string> parts;
    for (const Words& words : kWords) {
        // Matched by table name; a table without a figure adds no part.
        const auto figure = std::find_if(figures.begin(), figures.end(), [&](const auto& figure) {
            return figure.table == words.table;
        });
        if (figure != figures.end())
            parts.push_back(std::to_string(figure->rows) + " " +
                            (figure->rows == 1 ? words.one : words.many));
    }
    // The readers' records first; the books' own records in brackets.
    constexpr std::size_t kReaders = 5;
    // Gives, for example, "copied 2 books, 1 user, 0 pages of highlights, 3 notes, 0 annotations
    // kept aside by a new edition (the books' 40 pages, 6 pictures)". The split goes by position
    // in parts, so it fits only when the figures hold each of the first five tables.
    std::string text = "copied";
    for (std::size_t i = 0; i < parts.size() && i < kReaders; ++i)
        text += (i == 0 ? " " : ", ") + parts[i];
    for (std::size_t i = kReaders; i < parts.size(); ++i)
        text += (i == kReaders ? " (the books' " : ", ") + parts[i];
    return text + (parts.size() > kReaders ? ")" : "");
}

} // namespace ulklibrary
