#include "Schema.h"

#include "Database.h"
#include "StoredBitmaps.h"
#include "Utf8TextStep.h"

#include <array>
#include <string>

namespace ulklibrary {

namespace {

// Step n takes a library from version n to n + 1: its SQL, then, where SQL
// alone cannot convert what the library holds, a conversion in the same
// transaction; and what it needs beyond the library's own room, said when it
// fails (a full disk is the likely cause where a step rewrites much). Add new
// steps at the end; never edit one that has shipped.
struct SchemaStep {
    constexpr SchemaStep(const char* stepSql, void (*stepConvert)(Database&) = nullptr,
                         const char* stepNeeds = nullptr)
        : sql(stepSql), convert(stepConvert), needs(stepNeeds) {}
    const char* sql;
    void (*convert)(Database&);
    const char* needs;
};

// Step 3 -> 4 writes every bitmap again before the old rows go. SQLite's log
// holds the new pages and the old ones freed (twice the bitmaps) until they
// are copied into the file, which grows by the bitmaps meanwhile; on
// PostgreSQL the new table and its log are on the database server's disk.
constexpr const char* kSqliteRewritesBitmaps =
    "the step needs free disk of about three times the size of the library's pictures";
constexpr const char* kPostgresRewritesBitmaps =
    "the step needs free disk on the database server of about twice the size of the library's "
    "pictures";

// Step 4 -> 5 writes every text again, and the whole search text and index.
constexpr const char* kRewritesTexts =
    "the step needs free disk of about twice the size of the library's text and index";

constexpr std::array<SchemaStep, kSchemaVersion> kSqliteSteps{{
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
    // 2 -> 3: a number that grows with each new edition of a book, by which
    // a server knows that what it keeps of the book (picture bitmaps) went
    // stale when another process put a new edition in its place.
    R"sql(
    ALTER TABLE books ADD COLUMN edition INTEGER NOT NULL DEFAULT 1;
    )sql",
    // 3 -> 4: every distinct bitmap file once, in bitmaps under the digest
    // of its bytes (BitmapDigest), which a picture names, so that an image
    // shown on many pages or in many books is stored once. The old picture
    // rows are moved over by MoveBitmapsOutOfPictures.
    {R"sql(
    CREATE TABLE bitmaps(
        digest BLOB NOT NULL PRIMARY KEY,
        data BLOB NOT NULL);
    ALTER TABLE pictures RENAME TO pictures_with_bitmaps;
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
        small_digest BLOB NOT NULL REFERENCES bitmaps(digest),
        large_digest BLOB NOT NULL REFERENCES bitmaps(digest),
        PRIMARY KEY(book, page, number)) WITHOUT ROWID;
    CREATE INDEX pictures_by_small_digest ON pictures(small_digest);
    CREATE INDEX pictures_by_large_digest ON pictures(large_digest);
    )sql",
     MoveBitmapsOutOfPictures, kSqliteRewritesBitmaps},
    // 4 -> 5: every text is UTF-8 (ConvertTextsToUtf8); the index rows move
    // to a new table, since their key changes with their word.
    {R"sql(
    ALTER TABLE index_rows RENAME TO index_rows_windows1252;
    CREATE TABLE index_rows(
        book INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        word_key BLOB NOT NULL,
        position INTEGER NOT NULL,
        word BLOB NOT NULL,
        page INTEGER NOT NULL,
        chapter BLOB NOT NULL,
        context BLOB NOT NULL,
        PRIMARY KEY(book, word_key, position)) WITHOUT ROWID;
    )sql",
     ConvertTextsToUtf8, kRewritesTexts},
}};

// The same tables in PostgreSQL, and the same versions: a library moved from
// a file keeps its version. Blobs are BYTEA, integers BIGINT as SQLite's are
// 64 bits. page_search holds the visible text folded to one case (UTF-8), so
// that a case-sensitive LIKE over a trigram index finds exactly the pages
// whose text holds the folded needle, whatever the database's locale.
constexpr std::array<SchemaStep, kSchemaVersion> kPostgresSteps{{
    // 0 -> 1
    R"sql(
    CREATE TABLE books(
        id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
        title BYTEA NOT NULL,
        author BYTEA NOT NULL,
        page_count BIGINT NOT NULL,
        has_contents BIGINT NOT NULL);
    CREATE TABLE pages(
        book BIGINT NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        page BIGINT NOT NULL,
        markup BYTEA NOT NULL,
        visible_text BYTEA NOT NULL,
        PRIMARY KEY(book, page));
    CREATE TABLE page_search(
        book BIGINT NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        page BIGINT NOT NULL,
        folded_text TEXT NOT NULL,
        PRIMARY KEY(book, page));
    CREATE TABLE contents(
        book BIGINT NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        position BIGINT NOT NULL,
        entry_id BIGINT NOT NULL,
        parent_id BIGINT NOT NULL,
        page BIGINT NOT NULL,
        title BYTEA NOT NULL,
        PRIMARY KEY(book, position));
    CREATE TABLE index_rows(
        book BIGINT NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        word_key BYTEA NOT NULL,
        position BIGINT NOT NULL,
        word BYTEA NOT NULL,
        page BIGINT NOT NULL,
        chapter BYTEA NOT NULL,
        context BYTEA NOT NULL,
        PRIMARY KEY(book, word_key, position));
    CREATE TABLE pictures(
        book BIGINT NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        page BIGINT NOT NULL,
        number BIGINT NOT NULL,
        caption BYTEA NOT NULL,
        type TEXT NOT NULL,
        small_width BIGINT NOT NULL,
        small_height BIGINT NOT NULL,
        large_width BIGINT NOT NULL,
        large_height BIGINT NOT NULL,
        small_bitmap BYTEA NOT NULL,
        large_bitmap BYTEA NOT NULL,
        PRIMARY KEY(book, page, number));
    CREATE TABLE users(
        id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
        name BYTEA NOT NULL UNIQUE,
        password_hash TEXT NOT NULL);
    CREATE TABLE highlights(
        "user" BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        book BIGINT NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        page BIGINT NOT NULL,
        records BYTEA NOT NULL,
        PRIMARY KEY("user", book, page));
    CREATE TABLE notes(
        "user" BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        book BIGINT NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        page BIGINT NOT NULL,
        number BIGINT NOT NULL,
        text BYTEA NOT NULL,
        PRIMARY KEY("user", book, page, number));
    CREATE INDEX notes_by_page ON notes(book, page);
    CREATE INDEX highlights_by_book ON highlights(book);
    -- The trigram index where the extension can be had (and its operator
    -- class can be found); without it a Find reads the book's search rows
    -- in full, with the same answers.
    DO $$
    BEGIN
        BEGIN
            CREATE EXTENSION IF NOT EXISTS pg_trgm;
        EXCEPTION WHEN OTHERS THEN
            NULL;
        END;
        BEGIN
            CREATE INDEX page_search_trigrams ON page_search USING gin (folded_text gin_trgm_ops);
        EXCEPTION WHEN OTHERS THEN
            RAISE NOTICE 'no pg_trgm: Find works without a trigram index';
        END;
    END $$;
    )sql",
    // 1 -> 2: id keeps the order in which they were set aside.
    R"sql(
    CREATE TABLE unplaced_annotations(
        id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
        "user" BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        book BIGINT NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        kind TEXT NOT NULL,
        page BIGINT NOT NULL,
        number BIGINT NOT NULL,
        start BIGINT NOT NULL,
        "end" BIGINT NOT NULL,
        text BYTEA NOT NULL,
        caption BYTEA NOT NULL);
    CREATE INDEX unplaced_by_user ON unplaced_annotations("user", book);
    )sql",
    // 2 -> 3
    R"sql(
    ALTER TABLE books ADD COLUMN edition BIGINT NOT NULL DEFAULT 1;
    )sql",
    // 3 -> 4; the old table's key index is renamed with it, so that the new
    // one keeps the name.
    {R"sql(
    CREATE TABLE bitmaps(
        digest BYTEA NOT NULL PRIMARY KEY,
        data BYTEA NOT NULL);
    ALTER TABLE pictures RENAME TO pictures_with_bitmaps;
    ALTER INDEX IF EXISTS pictures_pkey RENAME TO pictures_with_bitmaps_pkey;
    CREATE TABLE pictures(
        book BIGINT NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        page BIGINT NOT NULL,
        number BIGINT NOT NULL,
        caption BYTEA NOT NULL,
        type TEXT NOT NULL,
        small_width BIGINT NOT NULL,
        small_height BIGINT NOT NULL,
        large_width BIGINT NOT NULL,
        large_height BIGINT NOT NULL,
        small_digest BYTEA NOT NULL REFERENCES bitmaps(digest),
        large_digest BYTEA NOT NULL REFERENCES bitmaps(digest),
        PRIMARY KEY(book, page, number));
    CREATE INDEX pictures_by_small_digest ON pictures(small_digest);
    CREATE INDEX pictures_by_large_digest ON pictures(large_digest);
    )sql",
     MoveBitmapsOutOfPictures, kPostgresRewritesBitmaps},
    // 4 -> 5
    {R"sql(
    ALTER TABLE index_rows RENAME TO index_rows_windows1252;
    ALTER INDEX IF EXISTS index_rows_pkey RENAME TO index_rows_windows1252_pkey;
    CREATE TABLE index_rows(
        book BIGINT NOT NULL REFERENCES books(id) ON DELETE CASCADE,
        word_key BYTEA NOT NULL,
        position BIGINT NOT NULL,
        word BYTEA NOT NULL,
        page BIGINT NOT NULL,
        chapter BYTEA NOT NULL,
        context BYTEA NOT NULL,
        PRIMARY KEY(book, word_key, position));
    )sql",
     ConvertTextsToUtf8, kRewritesTexts},
}};

} // namespace

int SchemaVersion(Database& database) {
    auto statement = database.Prepare(database.Dialect() == SqlDialect::Sqlite
                                          ? "PRAGMA user_version"
                                          : "SELECT version FROM schema_version");
    if (!statement->Step())
        throw StoreError("the library has no schema version");
    return static_cast<int>(statement->Integer(0));
}

void CreateSchema(Database& database, int version) {
    if (database.Dialect() == SqlDialect::Postgres) {
        // In one transaction under the write lock, so of two at once one
        // makes the library and the other is told it exists.
        Transaction transaction(database);
        auto tables =
            database.Prepare("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()");
        tables->Step();
        if (tables->Integer(0) != 0)
            throw StoreError("the database holds tables already; a new library needs an "
                             "empty one");
        // Find's search text is UTF-8 and holds letters that Latin-1 lacks.
        auto encoding = database.Prepare("SELECT current_setting('server_encoding')");
        encoding->Step();
        const std::string name = encoding->Bytes(0);
        if (name != "UTF8" && name != "SQL_ASCII")
            throw StoreError("the database's encoding is " + name +
                             "; a library needs one made with ENCODING 'UTF8'");
        database.Execute("CREATE TABLE schema_version(version BIGINT NOT NULL);"
                         "INSERT INTO schema_version VALUES(0)");
        transaction.Commit();
    }
    MigrateSchema(database, version);
}

void MigrateSchema(Database& database, int target) {
    const bool sqlite = database.Dialect() == SqlDialect::Sqlite;
    for (;;) {
        // The version is read again under the write lock, so two processes
        // opening an old library at once run each step only once.
        Transaction transaction(database);
        const int version = SchemaVersion(database);
        if (version > kSchemaVersion)
            throw StoreError("the library was written by a newer ulklibrary (schema " +
                             std::to_string(version) + ", this build knows " +
                             std::to_string(kSchemaVersion) + ")");
        if (version >= target)
            return;
        const SchemaStep& step =
            (sqlite ? kSqliteSteps : kPostgresSteps)[static_cast<std::size_t>(version)];
        const std::string next = std::to_string(version + 1);
        try {
            database.Execute(step.sql);
            if (step.convert)
                step.convert(database);
            database.Execute(sqlite ? "PRAGMA user_version = " + next
                                    : "UPDATE schema_version SET version = " + next);
            transaction.Commit();
        } catch (const StoreError& error) {
            // Undone as the transaction goes; every command meets the same
            // step until its cause is dealt with, so the message says which.
            std::string message = "schema step " + std::to_string(version) + " -> " + next +
                                  " failed and was undone: " + error.what();
            if (step.needs)
                message += std::string("; ") + step.needs;
            if (dynamic_cast<const StoreUnavailable*>(&error))
                throw StoreUnavailable(message);
            throw StoreError(message);
        }
    }
}

} // namespace ulklibrary
