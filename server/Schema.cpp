#include "Schema.h"

#include "Database.h"

#include <array>
#include <string>

namespace ulklibrary {

namespace {

// Step n takes a library from version n to n + 1. Add new steps at the end;
// never edit one that has shipped.
constexpr std::array<const char*, kSchemaVersion> kSteps{{
    // 0 -> 1: the first schema. Book text is stored as blobs because it is
    // Windows-1252; page_search holds the same visible text as UTF-8 for the
    // trigram index that narrows a Find down to candidate pages.
    R"sql(
    CREATE TABLE books(
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        title BLOB NOT NULL,
        author BLOB NOT NULL,
        page_count INTEGER NOT NULL,
        has_contents INTEGER NOT NULL);
    CREATE TABLE pages(
        book INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        page INTEGER NOT NULL,
        markup BLOB NOT NULL,
        visible_text BLOB NOT NULL,
        PRIMARY KEY(book, page)) WITHOUT ROWID;
    CREATE VIRTUAL TABLE page_search USING fts5(
        text, book UNINDEXED, page UNINDEXED, tokenize = 'trigram');
    CREATE TABLE contents(
        book INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        position INTEGER NOT NULL,
        entry_id INTEGER NOT NULL,
        parent_id INTEGER NOT NULL,
        page INTEGER NOT NULL,
        title BLOB NOT NULL,
        PRIMARY KEY(book, position)) WITHOUT ROWID;
    CREATE TABLE index_rows(
        book INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        word_key BLOB NOT NULL,
        position INTEGER NOT NULL,
        word BLOB NOT NULL,
        page INTEGER NOT NULL,
        chapter BLOB NOT NULL,
        context BLOB NOT NULL,
        PRIMARY KEY(book, word_key, position)) WITHOUT ROWID;
    CREATE TABLE pictures(
        book INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        page INTEGER NOT NULL,
        number INTEGER NOT NULL,
        caption BLOB NOT NULL,
        type TEXT NOT NULL,
        small_width INTEGER NOT NULL,
        small_height INTEGER NOT NULL,
        large_width INTEGER NOT NULL,
        large_height INTEGER NOT NULL,
        small_bitmap BLOB NOT NULL,
        large_bitmap BLOB NOT NULL,
        PRIMARY KEY(book, page, number)) WITHOUT ROWID;
    CREATE TABLE users(
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        name BLOB NOT NULL UNIQUE,
        password_hash TEXT NOT NULL);
    CREATE TABLE highlights(
        user INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        book INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        page INTEGER NOT NULL,
        records BLOB NOT NULL,
        PRIMARY KEY(user, book, page)) WITHOUT ROWID;
    CREATE TABLE notes(
        user INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        book INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        page INTEGER NOT NULL,
        number INTEGER NOT NULL,
        text BLOB NOT NULL,
        PRIMARY KEY(user, book, page, number)) WITHOUT ROWID;
    CREATE INDEX notes_by_page ON notes(book, page);
    CREATE INDEX highlights_by_book ON highlights(book);
    )sql",
    // 1 -> 2: highlights and notes that a new edition of their book had no
    // place for, kept so that export can list them.
    R"sql(
    CREATE TABLE unplaced_annotations(
        user INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        book INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        kind TEXT NOT NULL,
        page INTEGER NOT NULL,
        number INTEGER NOT NULL,
        start INTEGER NOT NULL,
        end INTEGER NOT NULL,
        text BLOB NOT NULL,
        caption BLOB NOT NULL);
    CREATE INDEX unplaced_by_user ON unplaced_annotations(user, book);
    )sql",
}};

} // namespace

int SchemaVersion(Database& database) {
    auto statement = database.Prepare("PRAGMA user_version");
    statement->Step();
    return static_cast<int>(statement->Integer(0));
}

void MigrateSchema(Database& database) {
    for (;;) {
        // The version is read again under the write lock, so two processes
        // opening an old library at once run each step only once.
        Transaction transaction(database);
        const int version = SchemaVersion(database);
        if (version > kSchemaVersion)
            throw StoreError("the library was written by a newer ulklibrary (schema " +
                             std::to_string(version) + ", this build knows " +
                             std::to_string(kSchemaVersion) + ")");
        if (version == kSchemaVersion)
            return;
        database.Execute(kSteps[static_cast<std::size_t>(version)]);
        database.Execute("PRAGMA user_version = " + std::to_string(version + 1));
        transaction.Commit();
    }
}

} // namespace ulklibrary
