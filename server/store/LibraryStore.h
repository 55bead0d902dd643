#pragma once

#include "ConnectionPool.h"
#include "SchemaWatch.h"
#include "StoreLocation.h"
#include "WriteBatcher.h"
#include "server/books/BookModel.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ulklibrary {

// Everything the library keeps, in one SQLite file or one PostgreSQL
// database. Safe to call from many
// threads: each call leases its own connection. Every write is committed
// (and synced) before the call returns; the readers' writes (highlights and
// notes) share their commits with the writes that arrive beside them. Should
// a newer build take a schema step under it, its calls fail with
// SchemaChanged (see SchemaWatch).
class LibraryStore {
public:
    // While one lives, this thread's reads of the store run on one connection
    // in one read transaction: the reads of one request see one state of the
    // library and take its read lock once. Nested ones join the outer one.
    // Writes are not part of it.
    class ReadTransaction {
    public:
        explicit ReadTransaction(LibraryStore& store);
        ~ReadTransaction();
        ReadTransaction(const ReadTransaction&) = delete;
        ReadTransaction& operator=(const ReadTransaction&) = delete;

    private:
        std::optional<ConnectionPool::Lease> lease_; // empty when nested
    };

    // Makes a new, empty library; fails when the file exists, or when the
    // PostgreSQL database holds tables already.
    static void Create(const StoreLocation& location);

    // Opens an existing library and brings its schema up to date. At most
    // pool.maxConnections connections are open at once, besides the one
    // that writes highlights and notes.
    explicit LibraryStore(const StoreLocation& location);
    LibraryStore(const StoreLocation& location, ConnectionPool::Options pool);

    // Books.
    int AddBook(const BookData& book);
    // Puts a new edition in the place of book id, in one transaction: plan
    // runs first, under the write lock, reads the old edition from the
    // connection it is given and says where the users' highlights and notes
    // go. False when there is no such book.
    bool ReplaceBook(int id, const BookData& book,
                     const std::function<EditionMoves(Database&)>& plan);
    bool RemoveBook(int book);
    std::vector<BookSummary> Books();
    std::optional<int> PageCount(int book);
    // A number that changes whenever a new edition takes the book's place;
    // null when there is no such book.
    std::optional<std::int64_t> Edition(int book);
    std::optional<std::string> PageMarkup(int book, int page);
    std::optional<std::string> PageVisibleText(int book, int page);
    // Pages of book whose visible text holds needle (UTF-8, at least three
    // characters) in any case, by the trigram index. A superset of the real
    // matches of FindNextPage.
    std::vector<int> CandidatePages(int book, std::string_view needle);
    // Null when the book has no contents.
    std::optional<std::vector<ContentsEntry>> Contents(int book);
    std::vector<IndexRow> IndexRows(int book, std::string_view wordKey, std::size_t limit);

    // Pictures. The headers come without their bitmaps.
    struct PictureHeader {
        PictureRecord picture;
        std::size_t largeSize = 0; // bytes of the large bitmap file
    };
    std::vector<PictureHeader> PictureHeaders(int book, int page);
    bool PictureExists(int book, int page, int number);
    std::optional<std::string> PictureBitmap(int book, int page, int number, bool large);

    // Accounts. A login names its user byte for byte; a new name may not
    // differ from an existing one only in letter case (ASCII letters and
    // the UTF-8 letters of Latin-1), so AddUser refuses such a name, as it
    // does the same name.
    struct UserRecord {
        std::int64_t id = 0;
        std::string passwordHash;
    };
    std::optional<UserRecord> FindUser(std::string_view name);
    // The stored name equal to name when letter case is ignored, if any.
    std::optional<std::string> UserNameIgnoringCase(std::string_view name);
    bool AddUser(std::string_view name, std::string_view passwordHash);
    bool SetPasswordHash(std::string_view name, std::string_view passwordHash);
    bool RemoveUser(std::string_view name);
    std::vector<std::string> UserNames();

    // A user's highlights of a page, in stored form (see ReplyFormats.h);
    // empty when there are none. Storing an empty form removes them.
    std::string Highlights(std::int64_t user, int book, int page);
    void SetHighlights(std::int64_t user, int book, int page, std::string_view records);
    // The writes of highlights and notes return once they are committed; or,
    // given done, return at once and tell done when the commit is (see
    // WriteBatcher).
    void SetHighlights(std::int64_t user, int book, int page, std::string_view records,
                       WriteBatcher::Done done);

    // A user's notes, one per picture. Storing replaces the picture's note
    // or makes it.
    std::optional<std::string> Note(std::int64_t user, int book, int page, int number);
    void StoreNote(std::int64_t user, int book, int page, int number, std::string_view text);
    void StoreNote(std::int64_t user, int book, int page, int number, std::string_view text,
                   WriteBatcher::Done done);
    void DeleteNote(std::int64_t user, int book, int page, int number);
    void DeleteNote(std::int64_t user, int book, int page, int number, WriteBatcher::Done done);
    std::vector<int> NotedPictures(std::int64_t user, int book, int page);

private:
    class Reader;

    // body(), with a failure that a schema step of another build explains
    // thrown as SchemaChanged; refused at once once one has been seen.
    template <typename Body> auto Watched(Body body) -> decltype(body());
    // done, told the same way.
    WriteBatcher::Done WatchedDone(WriteBatcher::Done done);

    ConnectionPool pool_;
    WriteBatcher writes_;
    SchemaWatch schema_;
};

} // namespace ulklibrary
