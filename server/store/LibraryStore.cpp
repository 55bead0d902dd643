/*
 * Keeps books, users, highlights and notes in a library and reads them back, in either SQL
 * dialect. Once a store is built, its operations run inside Watched, which refuses to work on a
 * changed schema and has store errors explained. Reads go through Reader, which takes the
 * connection of the thread's open ReadTransaction or leases one; changes to books and users lease
 * a connection and hold a Transaction; highlights and notes are packed as functions and handed to
 * the write batcher. The thread-local openReads ties ReadTransaction to Reader, so a
 * ReadTransaction must end on the thread that began it.
 */
#include "LibraryStore.h"

#include "Schema.h"
#include "SearchText.h"
#include "StoredBitmaps.h"
#include "server/books/IndexBuilder.h"
#include "server/books/VisibleText.h"
#include "text/Utf8.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <map>
#include <set>

namespace ulklibrary {

namespace {

// Names come from a terminal as UTF-8; the reader's users type ASCII ones
// almost always, and the Latin-1 letters cover the rest of Western names.
std::string FoldNameCase(std::string_view name) {
    // Folds in place and keeps the length: "BOB" becomes "bob", and the bytes C3 89 of a capital E
    // with acute become C3 A9. Other letters beyond ASCII stay as they are, so they match only in
    // the same case.
    std::string folded(name);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        auto& byte = reinterpret_cast<unsigned char&>(folded[i]);
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<unsigned char>(byte + 0x20);
        } else if (byte == 0xC3 && i + 1 < folded.size()) {
            // U+00C0..U+00DE are capitals of U+00E0..U+00FE, but for U+00D7.
            auto& next = reinterpret_cast<unsigned char&>(folded[i + 1]);
            // The second bytes 80 to 9E stand for U+00C0 to U+00DE; 97 is the multiplication sign,
            // and 9F, the sharp s, is already a small letter.
            if (next >= 0x80 && next <= 0x9E && next != 0x97)
                next = static_cast<unsigned char>(next + 0x20);
            // Steps over the second byte whether it was changed or not, as it starts no character
            // of its own.
            ++i;
        }
    }
    return folded;
}

// Reads every user, because the folding is done here and not in SQL. The result is the name as
// stored, not as asked for: "BOB" finds "bob" and returns "bob".
std::optional<std::string> StoredNameIgnoringCase(Database& database, std::string_view name) {
    const std::string wanted = FoldNameCase(name);
    auto query = database.Prepare("SELECT name FROM users");
    while (query->Step()) {
        std::string stored = query->Bytes(0);
        if (FoldNameCase(stored) == wanted)
            return stored;
    }
    return std::nullopt;
}

// The writes of highlights and notes, with their own copies of the values:
// they may run after the caller has gone on.
WriteBatcher::Write HighlightsWrite(std::int64_t user, int book, int page,
                                    std::string_view records) {
    return [user, book, page, records = std::string(records)](Database& database) {
        // No highlights means no row, which matches Highlights returning an empty string when it
        // finds none.
        if (records.empty()) {
            auto remove = database.Prepare(
                "DELETE FROM highlights WHERE \"user\" = ? AND book = ? AND page = ?");
            remove->Bind(1, user).Bind(2, book).Bind(3, page);
            remove->Step();
            return;
        }
        // Replaces the page's whole set of records, so of two writes the later one counts. The
        // column name user is quoted because it is a reserved word in PostgreSQL.
        auto upsert = database.Prepare(
            "INSERT INTO highlights(\"user\", book, page, records) VALUES(?, ?, ?, ?) "
            "ON CONFLICT(\"user\", book, page) DO UPDATE SET records = excluded.records");
        upsert->Bind(1, user).Bind(2, book).Bind(3, page).BindBlob(4, records);
        upsert->Step();
    };
}

// An empty text is stored as an empty note, unlike empty highlights; taking a note away is the
// task of NoteRemoval.
WriteBatcher::Write NoteWrite(std::int64_t user, int book, int page, int number,
                              std::string_view text) {
    return [user, book, page, number, text = std::string(text)](Database& database) {
        auto store = database.Prepare(
            "INSERT INTO notes(\"user\", book, page, number, text) VALUES(?, ?, ?, ?, ?) "
            "ON CONFLICT(\"user\", book, page, number) DO UPDATE SET text = excluded.text");
        store->Bind(1, user).Bind(2, book).Bind(3, page).Bind(4, number).BindBlob(5, text);
        store->Step();
    };
}

// Removing a note that does not exist changes no row and is no error.
WriteBatcher::Write NoteRemoval(std::int64_t user, int book, int page, int number) {
    return [user, book, page, number](Database& database) {
        auto remove = database.Prepare(
            "DELETE FROM notes WHERE \"user\" = ? AND book = ? AND page = ? AND number = ?");
        remove->Bind(1, user).Bind(2, book).Bind(3, page).Bind(4, number);
        remove->Step();
    };
}

// The read transaction this thread has open, if any, and whose store it is.
struct OpenReads {
    // Both pointers are set and cleared together; a null store means that this thread has no read
    // transaction open.
    const LibraryStore* store = nullptr;
    Database* database = nullptr;
};
thread_local OpenReads openReads;

// The search text of a page, in the form of the library's dialect.
void InsertSearchText(Database& database, int book, int page, std::string_view visible) {
    // Only the column name differs between the dialects. The parameters keep the same order, so
    // the binds below serve both statements.
    auto search =
        database.Prepare(database.Dialect() == SqlDialect::Sqlite
                             ? "INSERT INTO page_search(text, book, page) VALUES(?, ?, ?)"
                             : "INSERT INTO page_search(folded_text, book, page) VALUES(?, ?, ?)");
    search->BindText(1, SearchText(database.Dialect(), visible));
    search->Bind(2, book).Bind(3, page);
    search->Step();
}

// What the search text is matched against for needle (UTF-8): a quoted FTS5
// string, which the trigram tokenizer matches as a substring; or a LIKE
// pattern of the folded needle, its wildcards escaped.
std::string SearchPattern(SqlDialect dialect, std::string_view needle) {
    // A quote inside the phrase is doubled, or it would end the string and the rest would be read
    // as FTS5 syntax: say "hi" becomes "say ""hi""".
    if (dialect == SqlDialect::Sqlite) {
        std::string phrase = "\"";
        for (const char c : needle) {
            phrase.push_back(c);
            if (c == '"')
                phrase.push_back('"');
        }
        phrase.push_back('"');
        return phrase;
    }
    // Folding comes before escaping. A needle of 50% becomes %50\%%, where only the outer signs
    // are wildcards; the backslash works because CandidatePages names it in its ESCAPE clause.
    std::string pattern = "%";
    for (const char c : FoldCase(needle)) {
        if (c == '%' || c == '_' || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    pattern.push_back('%');
    return pattern;
}

} // namespace

// The connection a read uses: the thread's open read transaction's, or one
// leased for this read alone.
class LibraryStore::Reader {
public:
    // A transaction open on another store does not count: its connection leads to that store's
    // library.
    explicit Reader(LibraryStore& store) {
        if (openReads.store == &store) {
            database_ = openReads.database;
        } else {
            lease_.emplace(store.pool_.Acquire());
            database_ = &**lease_;
        }
    }
    Database* operator->() const { return database_; }
    Database& operator*() const { return *database_; }

private:
    // Empty while the connection is borrowed from a ReadTransaction, so that ending the read does
    // not give that connection back to the pool.
    std::optional<ConnectionPool::Lease> lease_;
    Database* database_ = nullptr;
};

// While this object lives, the store's reads on this thread share one connection and one snapshot.
// It holds a pooled connection all that time.
LibraryStore::ReadTransaction::ReadTransaction(LibraryStore& store) {
    if (openReads.store)
        return; // joins the one open on this thread
    lease_.emplace(store.pool_.Acquire());
    (*lease_)->BeginRead();
    // Set only after BeginRead has succeeded; had it thrown, the lease would go back and openReads
    // must not point at it.
    openReads = {&store, &**lease_};
}

LibraryStore::ReadTransaction::~ReadTransaction() {
    // An empty lease marks a transaction that joined an outer one; the outer one ends it.
    if (!lease_)
        return;
    // Cleared before the commit, so the thread's later reads do not pick up a connection on its
    // way back to the pool. Store errors are swallowed below because a destructor must not throw.
    openReads = {};
    try {
        (*lease_)->Commit();
    } catch (const StoreError&) {
        // A read transaction has nothing to keep.
        try {
            (*lease_)->Rollback();
        } catch (const StoreError&) {
        }
    }
}

// The permissions are narrowed before the schema goes in, so the file is already closed to others
// when the first user is stored. A failure to set them is a filesystem_error, not a StoreError.
void LibraryStore::Create(const StoreLocation& location) {
    const std::unique_ptr<Database> database =
        Database::Open(location, Database::OpenMode::MustNotExist);
    // The file holds the users' password hashes: for its owner only. SQLite
    // gives its -wal and -shm files the same permissions.
    if (!location.IsPostgres())
        std::filesystem::permissions(location.File(), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write);
    CreateSchema(*database);
}

LibraryStore::LibraryStore(const StoreLocation& location)
    : LibraryStore(location, ConnectionPool::Options{}) {}

LibraryStore::LibraryStore(const StoreLocation& location, ConnectionPool::Options pool)
    : pool_(location, pool), writes_(location), schema_(location, kSchemaVersion) {
    // Brings the library up to this build's schema before any operation can run. This happens
    // outside Watched, so an error here reaches the caller as it was thrown.
    auto database = pool_.Acquire();
    MigrateSchema(*database);
}

// The frame around the store's operations. A StoreError from body is replaced by the exception
// that schema_.Explain returns; exceptions of other types pass through unchanged.
template <typename Body> auto LibraryStore::Watched(Body body) -> decltype(body()) {
    // Asked before body runs, so no statement of this build is tried on a schema it does not know.
    schema_.RefuseIfChanged();
    try {
        return body();
    } catch (const StoreError&) {
        std::rethrow_exception(schema_.Explain(std::current_exception()));
    }
}

// A submitted write finishes after Watched has returned, so its error is explained here instead.
// The function keeps this, so the store must outlive every write still waiting. A null error,
// meaning success, is passed on as null.
WriteBatcher::Done LibraryStore::WatchedDone(WriteBatcher::Done done) {
    return [this, done = std::move(done)](std::exception_ptr error, std::uint64_t commit) {
        done(error ? schema_.Explain(error) : error, commit);
    };
}

namespace {

// The records of a book beside its row in books: pages, search text,
// contents, index and pictures.
void InsertBookRecords(Database& database, int id, const BookData& book) {
    // Runs inside the caller's transaction and begins none itself. A page's number is its place in
    // the vector, so pages count from 0.
    for (std::size_t page = 0; page < book.pages.size(); ++page) {
        // Made once and used twice, for the pages row and for the search row, so both rest on the
        // same text.
        const std::string visible = VisibleText(book.pages[page]);
        auto insert = database.Prepare(
            "INSERT INTO pages(book, page, markup, visible_text) VALUES(?, ?, ?, ?)");
        insert->Bind(1, id).Bind(2, static_cast<int>(page));
        insert->BindBlob(3, book.pages[page]).BindBlob(4, visible);
        insert->Step();
        InsertSearchText(database, id, static_cast<int>(page), visible);
    }
    // The position keeps the order of the entries, which Contents sorts by; neither entry ids nor
    // pages need to rise.
    for (std::size_t position = 0; position < book.contents.size(); ++position) {
        const ContentsEntry& entry = book.contents[position];
        auto insert = database.Prepare("INSERT INTO contents(book, position, entry_id, "
                                       "parent_id, page, title) VALUES(?, ?, ?, ?, ?, ?)");
        insert->Bind(1, id).Bind(2, static_cast<int>(position)).Bind(3, entry.id);
        insert->Bind(4, entry.parentId).Bind(5, entry.page).BindBlob(6, entry.title);
        insert->Step();
    }
    // IndexRows finds rows by word_key, so a lookup must use a key made by IndexWordKey too. The
    // position keeps rows of one word in the order of the book's index.
    for (std::size_t position = 0; position < book.index.size(); ++position) {
        const IndexRow& row = book.index[position];
        auto insert = database.Prepare("INSERT INTO index_rows(book, word_key, position, word, "
                                       "page, chapter, context) VALUES(?, ?, ?, ?, ?, ?, ?)");
        insert->Bind(1, id).BindBlob(2, IndexWordKey(row.word));
        insert->Bind(3, static_cast<int>(position)).BindBlob(4, row.word).Bind(5, row.page);
        insert->BindBlob(6, row.chapter).BindBlob(7, row.context);
        insert->Step();
    }
    // The digest of each bitmap the book holds, made once however many
    // pictures share its bytes.
    std::map<const std::string*, std::string> digests;
    // Looks up by the address of the shared bytes, not by their content, so pictures that share
    // one bitmap cost one KeepBitmap. The addresses hold because book outlives the call.
    const auto keep = [&](const SharedBitmap& bitmap) -> const std::string& {
        auto found = digests.find(&bitmap.Bytes());
        if (found == digests.end())
            found = digests.emplace(&bitmap.Bytes(), KeepBitmap(database, bitmap)).first;
        return found->second;
    };
    for (const PictureRecord& picture : book.pictures) {
        auto insert = database.Prepare(
            "INSERT INTO pictures(book, page, number, caption, type, small_width, small_height, "
            "large_width, large_height, small_digest, large_digest) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert->Bind(1, id).Bind(2, picture.page).Bind(3, picture.number);
        insert->BindBlob(4, picture.caption).BindText(5, picture.type);
        insert->Bind(6, picture.smallWidth).Bind(7, picture.smallHeight);
        insert->Bind(8, picture.largeWidth).Bind(9, picture.largeHeight);
        // Both bitmaps are stored while the values are bound, so before the row that names their
        // digests. The references stay valid through Step, since adding to a map does not move its
        // entries.
        insert->BindBlob(10, keep(picture.smallBitmap)).BindBlob(11, keep(picture.largeBitmap));
        insert->Step();
    }
}

} // namespace

// The book's row and all its records go in under one transaction, so a failure halfway leaves no
// part of the book behind.
int LibraryStore::AddBook(const BookData& book) {
    return Watched([&]() -> int {
        auto database = pool_.Acquire();
        Transaction transaction(*database);
        int id = 0;
        {
            auto insert = database->Prepare("INSERT INTO books(title, author, page_count, "
                                            "has_contents) VALUES(?, ?, ?, ?) RETURNING id");
            insert->BindBlob(1, book.title).BindBlob(2, book.author);
            insert->Bind(3, static_cast<int>(book.pages.size())).Bind(4, book.hasContents ? 1 : 0);
            // RETURNING hands the new number back as a result row of the insert itself, so no
            // second query is needed.
            if (!insert->Step())
                throw StoreError("a new book got no number");
            id = static_cast<int>(insert->Integer(0));
        }
        InsertBookRecords(*database, id, book);
        transaction.Commit();
        return id;
    });
}

// Puts a new edition under the same number, so references to the book by number stay good. Returns
// false, with nothing changed, when there is no such book.
bool LibraryStore::ReplaceBook(int id, const BookData& book,
                               const std::function<EditionMoves(Database&)>& plan) {
    return Watched([&]() -> bool {
        auto database = pool_.Acquire();
        Transaction transaction(*database);
        {
            auto update =
                database->Prepare("UPDATE books SET title = ?, author = ?, page_count = ?, "
                                  "has_contents = ?, edition = edition + 1 WHERE id = ?");
            update->BindBlob(1, book.title).BindBlob(2, book.author);
            update->Bind(3, static_cast<int>(book.pages.size())).Bind(4, book.hasContents ? 1 : 0);
            update->Bind(5, id);
            update->Step();
            // Leaving here destroys the transaction uncommitted, which rolls it back; plan has not
            // been called.
            if (database->Changes() == 0)
                return false;
        }
        // Has to come before the deletes below: plan gets this connection and can still read the
        // old pages, highlights and notes, under the write lock, so none can be added after it has
        // looked.
        const EditionMoves moves = plan(*database);
        // Gathered while the old picture rows still exist, since they alone tell which bitmaps the
        // old edition used.
        const std::set<std::string> oldBitmaps = BitmapsOfBook(*database, id);
        // Highlights and notes are deleted for all users and come back only as far as moves holds
        // them. The table unplaced_annotations is not in the list, so what earlier editions set
        // aside stays.
        for (const char* table : {"page_search", "pages", "contents", "index_rows", "pictures",
                                  "highlights", "notes"}) {
            auto remove =
                database->Prepare(std::string("DELETE FROM ") + table + " WHERE book = ?");
            remove->Bind(1, id);
            remove->Step();
        }
        InsertBookRecords(*database, id, book);
        // Runs after the new pictures are in, so a bitmap that both editions show is still in use
        // and stays.
        RemoveUnusedBitmaps(*database, oldBitmaps);
        // Plain inserts, as the old rows are gone. The plan must hold one entry for each user and
        // page: a second one would break the unique key that HighlightsWrite relies on and undo
        // the whole replacement.
        for (const EditionMoves::PageHighlights& page : moves.highlights) {
            auto insert = database->Prepare(
                "INSERT INTO highlights(\"user\", book, page, records) VALUES(?, ?, ?, ?)");
            insert->Bind(1, page.user).Bind(2, id).Bind(3, page.page).BindBlob(4, page.records);
            insert->Step();
        }
        for (const EditionMoves::Note& note : moves.notes) {
            auto insert = database->Prepare(
                "INSERT INTO notes(\"user\", book, page, number, text) VALUES(?, ?, ?, ?, ?)");
            insert->Bind(1, note.user).Bind(2, id).Bind(3, note.page).Bind(4, note.number);
            insert->BindBlob(5, note.text);
            insert->Step();
        }
        // What found no place in the new edition is kept with its text and caption; notes and
        // highlights share this table and are told apart by kind.
        for (const EditionMoves::Unplaced& kept : moves.unplaced) {
            auto insert =
                database->Prepare("INSERT INTO unplaced_annotations(\"user\", book, kind, "
                                  "page, number, start, \"end\", text, "
                                  "caption) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
            insert->Bind(1, kept.user).Bind(2, id).BindText(3, kept.note ? "note" : "highlight");
            insert->Bind(4, kept.page).Bind(5, kept.number).Bind(6, kept.start).Bind(7, kept.end);
            insert->BindBlob(8, kept.text).BindBlob(9, kept.caption);
            insert->Step();
        }
        transaction.Commit();
        return true;
    });
}

bool LibraryStore::RemoveBook(int book) {
    return Watched([&]() -> bool {
        auto database = pool_.Acquire();
        Transaction transaction(*database);
        {
            // Needs its own delete: in SQLite the search table is a virtual one and takes part in
            // no foreign key, so removing the book does not reach it.
            auto remove = database->Prepare("DELETE FROM page_search WHERE book = ?");
            remove->Bind(1, book);
            remove->Step();
        }
        // Read before the book goes, because afterwards no picture row is left to name its
        // bitmaps.
        const std::set<std::string> bitmaps = BitmapsOfBook(*database, book);
        auto remove = database->Prepare("DELETE FROM books WHERE id = ?");
        remove->Bind(1, book);
        remove->Step();
        // Taken at once, as Changes speaks of the last statement and the removal of bitmaps may
        // run others.
        const bool removed = database->Changes() > 0;
        // Its pictures went with it; what no other picture shows goes too.
        RemoveUnusedBitmaps(*database, bitmaps);
        transaction.Commit();
        return removed;
    });
}

// The pictures are counted in a subquery, so a book without any is still listed, with 0.
std::vector<BookSummary> LibraryStore::Books() {
    return Watched([&]() -> std::vector<BookSummary> {
        Reader database(*this);
        auto query = database->Prepare("SELECT id, title, author, page_count, "
                                       "(SELECT count(*) FROM pictures WHERE pictures.book = "
                                       "books.id) FROM books ORDER BY id");
        std::vector<BookSummary> books;
        while (query->Step())
            books.push_back({static_cast<int>(query->Integer(0)), query->Bytes(1), query->Bytes(2),
                             static_cast<int>(query->Integer(3)),
                             static_cast<int>(query->Integer(4))});
        return books;
    });
}

// No value means no such book; a book without pages gives 0.
std::optional<int> LibraryStore::PageCount(int book) {
    return Watched([&]() -> std::optional<int> {
        Reader database(*this);
        auto query = database->Prepare("SELECT page_count FROM books WHERE id = ?");
        query->Bind(1, book);
        if (!query->Step())
            return std::nullopt;
        return static_cast<int>(query->Integer(0));
    });
}

// ReplaceBook raises this number by one each time, so a changed value tells that what was read of
// the book before is out of date.
std::optional<std::int64_t> LibraryStore::Edition(int book) {
    return Watched([&]() -> std::optional<std::int64_t> {
        Reader database(*this);
        auto query = database->Prepare("SELECT edition FROM books WHERE id = ?");
        query->Bind(1, book);
        if (!query->Step())
            return std::nullopt;
        return query->Integer(0);
    });
}

// An unknown book and a page outside the book both give no value; the caller cannot tell them
// apart here.
std::optional<std::string> LibraryStore::PageMarkup(int book, int page) {
    return Watched([&]() -> std::optional<std::string> {
        Reader database(*this);
        auto query = database->Prepare("SELECT markup FROM pages WHERE book = ? AND page = ?");
        query->Bind(1, book).Bind(2, page);
        if (!query->Step())
            return std::nullopt;
        return query->Bytes(0);
    });
}

// The text was made when the book was stored, so it is the same text that the search row was built
// from.
std::optional<std::string> LibraryStore::PageVisibleText(int book, int page) {
    return Watched([&]() -> std::optional<std::string> {
        Reader database(*this);
        auto query =
            database->Prepare("SELECT visible_text FROM pages WHERE book = ? AND page = ?");
        query->Bind(1, book).Bind(2, page);
        if (!query->Step())
            return std::nullopt;
        return query->Bytes(0);
    });
}

// Statement and pattern are both chosen by dialect and must agree. In SQLite a needle of fewer
// than three characters finds nothing, since the trigram tokenizer makes no token of it.
std::vector<int> LibraryStore::CandidatePages(int book, std::string_view needle) {
    return Watched([&]() -> std::vector<int> {
        Reader database(*this);
        auto query = database->Prepare(
            database->Dialect() == SqlDialect::Sqlite
                ? "SELECT page FROM page_search WHERE page_search MATCH ? AND book = ? ORDER BY "
                  "page"
                : "SELECT page FROM page_search WHERE folded_text LIKE ? ESCAPE '\\' AND book = ? "
                  "ORDER BY page");
        query->BindText(1, SearchPattern(database->Dialect(), needle)).Bind(2, book);
        std::vector<int> pages;
        while (query->Step())
            pages.push_back(static_cast<int>(query->Integer(0)));
        return pages;
    });
}

// No value means that the book is unknown or has no table of contents; an empty list means that it
// has one without entries.
std::optional<std::vector<ContentsEntry>> LibraryStore::Contents(int book) {
    return Watched([&]() -> std::optional<std::vector<ContentsEntry>> {
        Reader database(*this);
        {
            // In a block of its own, so this statement is reset before the next one runs. Integer
            // is read only when Step has found a row.
            auto query = database->Prepare("SELECT has_contents FROM books WHERE id = ?");
            query->Bind(1, book);
            if (!query->Step() || query->Integer(0) == 0)
                return std::nullopt;
        }
        auto query = database->Prepare("SELECT entry_id, parent_id, page, title FROM contents "
                                       "WHERE book = ? ORDER BY position");
        query->Bind(1, book);
        std::vector<ContentsEntry> contents;
        while (query->Step())
            contents.push_back({static_cast<int>(query->Integer(0)),
                                static_cast<int>(query->Integer(1)),
                                static_cast<int>(query->Integer(2)), query->Bytes(3)});
        return contents;
    });
}

// The key must be one that IndexWordKey made, as the stored keys are. When there are more rows
// than limit, the first ones in index order are returned.
std::vector<IndexRow> LibraryStore::IndexRows(int book, std::string_view wordKey,
                                              std::size_t limit) {
    return Watched([&]() -> std::vector<IndexRow> {
        Reader database(*this);
        auto query = database->Prepare("SELECT word, page, chapter, context FROM index_rows "
                                       "WHERE book = ? AND word_key = ? ORDER BY position LIMIT ?");
        query->Bind(1, book).BindBlob(2, wordKey).Bind(3, static_cast<std::int64_t>(limit));
        std::vector<IndexRow> rows;
        while (query->Step())
            rows.push_back({query->Bytes(0), static_cast<int>(query->Integer(1)), query->Bytes(2),
                            query->Bytes(3)});
        return rows;
    });
}

std::vector<LibraryStore::PictureHeader> LibraryStore::PictureHeaders(int book, int page) {
    return Watched([&]() -> std::vector<LibraryStore::PictureHeader> {
        Reader database(*this);
        // The join is there for the size of the large bitmap alone: length(data) is worked out in
        // the database, so the bytes themselves are not fetched.
        auto query = database->Prepare(
            "SELECT number, caption, type, small_width, small_height, large_width, large_height, "
            "length(data) FROM pictures JOIN bitmaps ON digest = large_digest "
            "WHERE book = ? AND page = ? ORDER BY number");
        query->Bind(1, book).Bind(2, page);
        std::vector<PictureHeader> headers;
        while (query->Step()) {
            PictureHeader header;
            // Taken from the argument, since the query does not select it. The header's bitmaps
            // are not filled in; PictureBitmap fetches those.
            header.picture.page = page;
            header.picture.number = static_cast<int>(query->Integer(0));
            header.picture.caption = query->Bytes(1);
            header.picture.type = query->Bytes(2);
            header.picture.smallWidth = static_cast<int>(query->Integer(3));
            header.picture.smallHeight = static_cast<int>(query->Integer(4));
            header.picture.largeWidth = static_cast<int>(query->Integer(5));
            header.picture.largeHeight = static_cast<int>(query->Integer(6));
            header.largeSize = static_cast<std::size_t>(query->Integer(7));
            headers.push_back(std::move(header));
        }
        return headers;
    });
}

bool LibraryStore::PictureExists(int book, int page, int number) {
    return Watched([&]() -> bool {
        Reader database(*this);
        auto query =
            database->Prepare("SELECT 1 FROM pictures WHERE book = ? AND page = ? AND number = ?");
        query->Bind(1, book).Bind(2, page).Bind(3, number);
        // The row's content does not matter: Step says whether there is one.
        return query->Step();
    });
}

std::optional<std::string> LibraryStore::PictureBitmap(int book, int page, int number, bool large) {
    return Watched([&]() -> std::optional<std::string> {
        Reader database(*this);
        // A column name cannot be bound, so there are two full statements, each cached under its
        // own text.
        auto query = database->Prepare(
            large ? "SELECT data FROM pictures JOIN bitmaps ON digest = large_digest "
                    "WHERE book = ? AND page = ? AND number = ?"
                  : "SELECT data FROM pictures JOIN bitmaps ON digest = small_digest "
                    "WHERE book = ? AND page = ? AND number = ?");
        query->Bind(1, book).Bind(2, page).Bind(3, number);
        if (!query->Step())
            return std::nullopt;
        return query->Bytes(0);
    });
}

// Matches the exact spelling, case included. The name is bound as a blob because AddUser stores it
// as one, and SQLite holds a blob and a text of the same bytes to be different.
std::optional<LibraryStore::UserRecord> LibraryStore::FindUser(std::string_view name) {
    return Watched([&]() -> std::optional<LibraryStore::UserRecord> {
        Reader database(*this);
        auto query = database->Prepare("SELECT id, password_hash FROM users WHERE name = ?");
        query->BindBlob(1, name);
        if (!query->Step())
            return std::nullopt;
        return UserRecord{query->Integer(0), query->Bytes(1)};
    });
}

// Returns the spelling that FindUser needs, so a name typed in another case can be led to its
// user.
std::optional<std::string> LibraryStore::UserNameIgnoringCase(std::string_view name) {
    return Watched([&]() -> std::optional<std::string> {
        Reader database(*this);
        return StoredNameIgnoringCase(*database, name);
    });
}

bool LibraryStore::AddUser(std::string_view name, std::string_view passwordHash) {
    return Watched([&]() -> bool {
        auto database = pool_.Acquire();
        // Looked up under the write lock, so two additions at once of "Bob"
        // and "bob" cannot both pass.
        Transaction transaction(*database);
        // Returning here rolls back a transaction that has written nothing; false means that the
        // name is taken, perhaps in another case. Otherwise the name is stored as given, not
        // folded.
        if (StoredNameIgnoringCase(*database, name))
            return false;
        auto insert = database->Prepare("INSERT INTO users(name, password_hash) VALUES(?, ?)");
        insert->BindBlob(1, name).BindText(2, passwordHash);
        insert->Step();
        transaction.Commit();
        return true;
    });
}

// Returns false when no user has exactly this name, case included.
bool LibraryStore::SetPasswordHash(std::string_view name, std::string_view passwordHash) {
    return Watched([&]() -> bool {
        auto database = pool_.Acquire();
        Transaction transaction(*database);
        auto update = database->Prepare("UPDATE users SET password_hash = ? WHERE name = ?");
        update->BindText(1, passwordHash).BindBlob(2, name);
        update->Step();
        // Read before Commit, which may run a statement of its own and so change what Changes
        // speaks of.
        const bool changed = database->Changes() > 0;
        transaction.Commit();
        return changed;
    });
}

// Deletes the users row alone; what happens to the user's highlights and notes is up to the
// schema. An unknown name gives false.
bool LibraryStore::RemoveUser(std::string_view name) {
    return Watched([&]() -> bool {
        auto database = pool_.Acquire();
        Transaction transaction(*database);
        auto remove = database->Prepare("DELETE FROM users WHERE name = ?");
        remove->BindBlob(1, name);
        remove->Step();
        const bool removed = database->Changes() > 0;
        transaction.Commit();
        return removed;
    });
}

std::vector<std::string> LibraryStore::UserNames() {
    return Watched([&]() -> std::vector<std::string> {
        Reader database(*this);
        auto query = database->Prepare("SELECT name FROM users ORDER BY name");
        std::vector<std::string> names;
        while (query->Step())
            names.push_back(query->Bytes(0));
        return names;
    });
}

std::string LibraryStore::Highlights(std::int64_t user, int book, int page) {
    return Watched([&]() -> std::string {
        Reader database(*this);
        auto query = database->Prepare(
            "SELECT records FROM highlights WHERE \"user\" = ? AND book = ? AND page = ?");
        query->Bind(1, user).Bind(2, book).Bind(3, page);
        // A page without a row gives an empty string, so no highlights and no such page look the
        // same.
        return query->Step() ? query->Bytes(0) : std::string();
    });
}

// Uses the batcher like the form with done, but a StoreError thrown by Run passes through Watched
// here, so no WatchedDone is needed.
void LibraryStore::SetHighlights(std::int64_t user, int book, int page, std::string_view records) {
    return Watched([&]() -> void { writes_.Run(HighlightsWrite(user, book, page, records)); });
}

// Watched covers only the handing over; the outcome of the write goes to done. HighlightsWrite has
// copied the records, so the caller's buffer may go once this returns.
void LibraryStore::SetHighlights(std::int64_t user, int book, int page, std::string_view records,
                                 WriteBatcher::Done done) {
    return Watched([&]() -> void {
        writes_.Submit(HighlightsWrite(user, book, page, records), WatchedDone(std::move(done)));
    });
}

// No value means no note, while an empty string is a note stored with empty text.
std::optional<std::string> LibraryStore::Note(std::int64_t user, int book, int page, int number) {
    return Watched([&]() -> std::optional<std::string> {
        Reader database(*this);
        auto query = database->Prepare(
            "SELECT text FROM notes WHERE \"user\" = ? AND book = ? AND page = ? AND number = ?");
        query->Bind(1, user).Bind(2, book).Bind(3, page).Bind(4, number);
        if (!query->Step())
            return std::nullopt;
        return query->Bytes(0);
    });
}

void LibraryStore::StoreNote(std::int64_t user, int book, int page, int number,
                             std::string_view text) {
    return Watched([&]() -> void { writes_.Run(NoteWrite(user, book, page, number, text)); });
}

// The text is copied into the write before this returns; an error of the write itself reaches
// done, explained by WatchedDone.
void LibraryStore::StoreNote(std::int64_t user, int book, int page, int number,
                             std::string_view text, WriteBatcher::Done done) {
    return Watched([&]() -> void {
        writes_.Submit(NoteWrite(user, book, page, number, text), WatchedDone(std::move(done)));
    });
}

void LibraryStore::DeleteNote(std::int64_t user, int book, int page, int number) {
    return Watched([&]() -> void { writes_.Run(NoteRemoval(user, book, page, number)); });
}

// Success is reported to done also when there was no such note, as the delete then simply finds no
// row.
void LibraryStore::DeleteNote(std::int64_t user, int book, int page, int number,
                              WriteBatcher::Done done) {
    return Watched([&]() -> void {
        writes_.Submit(NoteRemoval(user, book, page, number), WatchedDone(std::move(done)));
    });
}

// A note is filed under the number of its picture, so the notes table alone answers this, in
// rising order and without reading the texts.
std::vector<int> LibraryStore::NotedPictures(std::int64_t user, int book, int page) {
    return Watched([&]() -> std::vector<int> {
        Reader database(*this);
        auto query = database->Prepare("SELECT number FROM notes WHERE \"user\" = ? AND book = ? "
                                       "AND page = ? ORDER BY number");
        query->Bind(1, user).Bind(2, book).Bind(3, page);
        std::vector<int> numbers;
        while (query->Step())
            numbers.push_back(static_cast<int>(query->Integer(0)));
        return numbers;
    });
}

} // namespace ulklibrary
