// Schema step 3 -> 4 on a library as the builds before the bitmaps table
// wrote it (made here with the real steps 0 to 2 and picture rows that hold
// their own bitmap files): each distinct bitmap is stored once, in place, and
// every picture reply is the one that build gave, byte for byte. On a disk
// that fills meanwhile the step is undone, and the error says why.
#include "FullDiskVfs.h"
#include "server/accounts/Accounts.h"
#include "server/http/RequestDecoder.h"
#include "server/library/LibraryService.h"
#include "server/store/Database.h"
#include "server/store/LibraryStore.h"
#include "server/store/Schema.h"
#include "server/store/SearchText.h"
#include "server/store/StoredBitmaps.h"
#include "tests/server/support/StoreParameter.h"
#include "text/Windows1252.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ulklibrary {
namespace {

// 20,000 bytes: a bitmap long enough to be sent from an in-memory file.
std::string LongBitmap() {
    std::string bytes(20000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

struct OldPage {
    const char* markup;
    const char* visible;
};
struct OldPicture {
    int page, number;
    const char* caption;
    int smallWidth, smallHeight, largeWidth, largeHeight;
    std::string small, large;
};
struct OldBook {
    const char* title;
    const char* author;
    std::vector<OldPage> pages;
    std::vector<OldPicture> pictures;
};

// Books 1 to 3: one bitmap shown by three pictures in two books, one picture
// showing the same bitmap as both its small and its large one, an empty
// bitmap, a caption in the code page; alice (user 1) has a note on book 1's
// page 1, picture 2.
std::vector<OldBook> Schema3Books() {
    return {{"Pictures",
             "Someone",
             {{"<P>Title", "Title"},
              {"<P>Three pictures", "Three pictures"},
              {"<P>One more", "One more"}},
             {{1, 1, "Red", 40, 30, 400, 300, "small red", LongBitmap()},
              {1, 2, "Red again", 40, 30, 400, 300, "small red", LongBitmap()},
              {1, 3, "", 0, 0, 10, 10, "", "large blue"},
              {2, 1, "Caf\xe9", 8, 8, 80, 80, "small blue", "large blue"}}},
            {"Second",
             "Someone else",
             {{"<P>One", "One"}, {"<P>Two", "Two"}},
             {{1, 1, "Red elsewhere", 40, 30, 400, 300, "small red", LongBitmap()},
              {1, 2, "Green", 4, 4, 4, 4, "green", "green"}}},
            {"No pictures", "Someone", {{"<P>Only", "Only"}}, {}}};
}

// A library of schema 3 at location holding books, written row by row as
// that schema's builds wrote them: the SQLite dump of this one and of the one
// that commit 381905d's AddBook, AddUser and StoreNote made of the same books
// matched line for line but for the password hash's salt.
void MakeSchema3Library(const StoreLocation& location, const std::vector<OldBook>& books) {
    const auto database = Database::Open(location, Database::OpenMode::MustNotExist);
    CreateSchema(*database, 3);
    ASSERT_EQ(SchemaVersion(*database), 3);
    const SqlDialect dialect = database->Dialect();
    int id = 0;
    for (const OldBook& book : books) {
        ++id;
        Transaction transaction(*database); // one a book, as its import
        auto insert = database->Prepare(
            "INSERT INTO books(title, author, page_count, has_contents) VALUES(?, ?, ?, 0)");
        insert->BindBlob(1, book.title).BindBlob(2, book.author);
        insert->Bind(3, static_cast<int>(book.pages.size()));
        insert->Step();
        for (std::size_t page = 0; page < book.pages.size(); ++page) {
            auto row = database->Prepare(
                "INSERT INTO pages(book, page, markup, visible_text) VALUES(?, ?, ?, ?)");
            row->Bind(1, id).Bind(2, static_cast<int>(page));
            row->BindBlob(3, book.pages[page].markup).BindBlob(4, book.pages[page].visible);
            row->Step();
            auto search = database->Prepare(
                dialect == SqlDialect::Sqlite
                    ? "INSERT INTO page_search(text, book, page) VALUES(?, ?, ?)"
                    : "INSERT INTO page_search(folded_text, book, page) VALUES(?, ?, ?)");
            search->BindText(1, SearchText(dialect, book.pages[page].visible));
            search->Bind(2, id).Bind(3, static_cast<int>(page));
            search->Step();
        }
        for (const OldPicture& picture : book.pictures) {
            auto row = database->Prepare(
                "INSERT INTO pictures(book, page, number, caption, type, small_width, "
                "small_height, large_width, large_height, small_bitmap, large_bitmap) "
                "VALUES(?, ?, ?, ?, 'DIB', ?, ?, ?, ?, ?, ?)");
            row->Bind(1, id).Bind(2, picture.page).Bind(3, picture.number);
            row->BindBlob(4, picture.caption);
            row->Bind(5, picture.smallWidth).Bind(6, picture.smallHeight);
            row->Bind(7, picture.largeWidth).Bind(8, picture.largeHeight);
            row->BindBlob(9, picture.small).BindBlob(10, picture.large);
            row->Step();
        }
        transaction.Commit();
    }
    auto user = database->Prepare("INSERT INTO users(name, password_hash) VALUES(?, ?)");
    user->BindBlob(1, "alice").BindText(2, HashPassword("alice secret"));
    user->Step();
    auto note = database->Prepare(
        "INSERT INTO notes(\"user\", book, page, number, text) VALUES(1, 1, 1, 2, ?)");
    note->BindBlob(1, "A note");
    note->Step();
}

// A reply as the build before the bitmaps table gave it for the library of
// Schema3Books: its status, whether it was a bitmap, its size and the
// BLAKE2b-256 digest of its bytes (libsodium's unkeyed crypto_generichash, as
// BitmapDigest). Recorded once from commit 381905d, built in a scratch
// folder: a test added there made this library with that build's own
// AddBook, AddUser and StoreNote, asked its LibraryService for each target
// and printed these rows, alike on SQLite and on PostgreSQL.
struct RecordedReply {
    const char* target;
    unsigned status;
    bool bitmap;
    std::size_t size;
    const char* digest;
};

// clang-format off
const RecordedReply kSchema3Replies[] = {
    {"GetPictureHeaders?UserName=alice&Password=alice+secret&Book=1&Page=0", 200, false, 2, "28e2654db38c435a3f317a24734d04cc768149ac8edd661ccb78a9f8e7e2b0c8"},
    {"GetPictureHeaders?UserName=alice&Password=alice+secret&Book=1&Page=1", 200, false, 95, "a453178696d18c1dc3f2adeea6882822ba0ace0a59dd58f082579807005b8e1e"},
    {"GetSmallPicture?Book=1&Page=1&Index=1", 200, true, 9, "f39613a20aa6bde5f2e9b29b4028ed9d44445443c9bd5f699bfb0ab5e3c69bbd"},
    {"GetLargePicture?Book=1&Page=1&Index=1", 200, true, 20000, "d0593864aa498531a8680ed55afb6e04faf7f327a81f310a5d77506a4b28aa9a"},
    {"GetSmallPicture?Book=1&Page=1&Index=2", 200, true, 9, "f39613a20aa6bde5f2e9b29b4028ed9d44445443c9bd5f699bfb0ab5e3c69bbd"},
    {"GetLargePicture?Book=1&Page=1&Index=2", 200, true, 20000, "d0593864aa498531a8680ed55afb6e04faf7f327a81f310a5d77506a4b28aa9a"},
    {"GetSmallPicture?Book=1&Page=1&Index=3", 200, true, 0, "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8"},
    {"GetLargePicture?Book=1&Page=1&Index=3", 200, true, 10, "1d7030afdf929cfd903fd866b7481b5cc94fab976e3b90c2030440bf3a157fcc"},
    {"GetPictureHeaders?UserName=alice&Password=alice+secret&Book=1&Page=2", 200, false, 27, "af55f618b6221955234c885e6f482bec91a27b1a5a17edcf87ef01bfa3a299b3"},
    {"GetSmallPicture?Book=1&Page=2&Index=1", 200, true, 10, "f79a6d3a0886fcee123c4a0615f871a919b7625df78bb0089b85d62e007b946c"},
    {"GetLargePicture?Book=1&Page=2&Index=1", 200, true, 10, "1d7030afdf929cfd903fd866b7481b5cc94fab976e3b90c2030440bf3a157fcc"},
    {"GetPictureHeaders?UserName=alice&Password=alice+secret&Book=2&Page=0", 200, false, 2, "28e2654db38c435a3f317a24734d04cc768149ac8edd661ccb78a9f8e7e2b0c8"},
    {"GetPictureHeaders?UserName=alice&Password=alice+secret&Book=2&Page=1", 200, false, 68, "e8c1dbacbeec13de64bf3d78ebf0992c242868688a5eb2554d14bf9a3561e613"},
    {"GetSmallPicture?Book=2&Page=1&Index=1", 200, true, 9, "f39613a20aa6bde5f2e9b29b4028ed9d44445443c9bd5f699bfb0ab5e3c69bbd"},
    {"GetLargePicture?Book=2&Page=1&Index=1", 200, true, 20000, "d0593864aa498531a8680ed55afb6e04faf7f327a81f310a5d77506a4b28aa9a"},
    {"GetSmallPicture?Book=2&Page=1&Index=2", 200, true, 5, "07b26933f4f5e4228023c3b39bf1beb6645336b9cb4232755ec3bd20a12d159c"},
    {"GetLargePicture?Book=2&Page=1&Index=2", 200, true, 5, "07b26933f4f5e4228023c3b39bf1beb6645336b9cb4232755ec3bd20a12d159c"},
    {"GetPictureHeaders?UserName=alice&Password=alice+secret&Book=3&Page=0", 200, false, 2, "28e2654db38c435a3f317a24734d04cc768149ac8edd661ccb78a9f8e7e2b0c8"},
    {"GetSmallPicture?Book=1&Page=0&Index=1", 404, false, 11, "dbcc156f437b197aca0751339d3e22ed12d3ff24d95903457a0deacab72c1278"},
    {"GetSmallPicture?Book=1&Page=1&Index=4", 404, false, 11, "dbcc156f437b197aca0751339d3e22ed12d3ff24d95903457a0deacab72c1278"},
    {"GetLargePicture?Book=1&Page=1&Index=4", 404, false, 11, "dbcc156f437b197aca0751339d3e22ed12d3ff24d95903457a0deacab72c1278"},
    {"GetPictureHeaders?UserName=alice&Password=alice+secret&Book=1&Page=3", 404, false, 11, "dbcc156f437b197aca0751339d3e22ed12d3ff24d95903457a0deacab72c1278"},
    {"GetLargePicture?Book=3&Page=0&Index=1", 404, false, 11, "dbcc156f437b197aca0751339d3e22ed12d3ff24d95903457a0deacab72c1278"},
};
// clang-format on

std::string Hex(std::string_view bytes) {
    static const char* const digits = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex.push_back(digits[(static_cast<unsigned char>(c) >> 4) & 0xF]);
        hex.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
    }
    return hex;
}

class BitmapsStep : public testing::TestWithParam<test::StoreKind> {
protected:
    void SetUp() override {
        if (const std::string missing = test::StoreSkipReason(GetParam()); !missing.empty())
            GTEST_SKIP() << missing;
        location_.emplace(test::NewStoreLocation(GetParam(), folder_.Path()));
        MakeSchema3Library(*location_, Schema3Books());
    }

    std::int64_t Count(const std::string& sql) const {
        const auto database = Database::Open(*location_, Database::OpenMode::MustExist);
        auto query = database->Prepare(sql);
        EXPECT_TRUE(query->Step());
        return query->IsNull(0) ? 0 : query->Integer(0);
    }

    test::TemporaryFolder folder_;
    std::optional<StoreLocation> location_;
};

TEST_P(BitmapsStep, TheSchemaStepStoresEachBitmapOnceInPlaceAndAnswersAsBefore) {
    EXPECT_EQ(Count("SELECT count(*) FROM pictures WHERE length(large_bitmap) = 20000"), 3);

    LibraryStore store(*location_); // opening it takes the step
    Accounts accounts(store);
    LibraryService service(store, accounts);
    for (const RecordedReply& recorded : kSchema3Replies) {
        SCOPED_TRACE(recorded.target);
        const DecodeResult decoded =
            DecodeRequest("GET", std::string("/ULKLibrary.dll?") + recorded.target, nullptr);
        ASSERT_EQ(decoded.status, DecodeStatus::Ok) << decoded.error;
        const Reply reply = service.Handle(decoded.request, "127.0.0.1");
        EXPECT_EQ(reply.status, recorded.status);
        EXPECT_EQ(reply.bitmap, recorded.bitmap);
        // A text reply is UTF-8 until the HTTP layer writes it in the code
        // page of a client that asked for nothing else, as this one.
        const std::string body = reply.bitmap || reply.windows1252
                                     ? std::string(reply.Body())
                                     : windows1252::FromUtf8Exact(reply.Body());
        EXPECT_EQ(body.size(), recorded.size);
        EXPECT_EQ(Hex(BitmapDigest(body)), recorded.digest);
    }

    EXPECT_EQ(SchemaVersion(*Database::Open(*location_, Database::OpenMode::MustExist)),
              kSchemaVersion);
    // "small red", the long one, "", "large blue", "small blue", "green".
    EXPECT_EQ(Count("SELECT count(*) FROM bitmaps"), 6);
    EXPECT_EQ(Count("SELECT count(*) FROM pictures"), 6);
    EXPECT_EQ(Count("SELECT count(*) FROM bitmaps WHERE digest NOT IN (SELECT small_digest FROM "
                    "pictures UNION SELECT large_digest FROM pictures)"),
              0);
    EXPECT_EQ(Count(GetParam() == test::StoreKind::Sqlite
                        ? "SELECT count(*) FROM sqlite_master WHERE name LIKE 'pictures_with%'"
                        : "SELECT count(*) FROM pg_class WHERE relname LIKE 'pictures_with%'"),
              0);
}

INSTANTIATE_TEST_SUITE_P(Both, BitmapsStep, test::BothStores(), test::StoreParamName);

// The step writes every bitmap again before the old rows go. A disk that
// fills meanwhile fails it, and what every command then prints says which
// step failed, that nothing changed and what it needs; with room again the
// same library takes it.
TEST(BitmapsStepOnAFullDisk, IsUndoneAndSaysWhatItNeeds) {
    test::TemporaryFolder folder;
    const StoreLocation location = test::NewStoreLocation(test::StoreKind::Sqlite, folder.Path());
    std::vector<OldBook> books = Schema3Books();
    books.push_back({"Many pictures", "Someone", {{"<P>Many", "Many"}}, {}});
    for (int number = 1; number <= 40; ++number)
        books[3].pictures.push_back(
            {0, number, "Distinct", 1, 1, 1, 1, "small", std::to_string(number) + LongBitmap()});
    MakeSchema3Library(location, books);

    std::string error;
    {
        // Room for a quarter of what the step writes.
        const test::FullDiskVfs disk(40 * 20000 / 4);
        try {
            LibraryStore store(location);
        } catch (const StoreError& failure) {
            error = failure.what();
        }
    }
    EXPECT_NE(error.find("schema step 3 -> 4 failed and was undone"), std::string::npos) << error;
    EXPECT_NE(error.find("database or disk is full"), std::string::npos) << error;
    EXPECT_NE(error.find("free disk of about three times the size of the library's pictures"),
              std::string::npos)
        << error;
    {
        const auto database = Database::Open(location, Database::OpenMode::MustExist);
        EXPECT_EQ(SchemaVersion(*database), 3);
        auto pictures = database->Prepare("SELECT count(*) FROM pictures");
        ASSERT_TRUE(pictures->Step());
        EXPECT_EQ(pictures->Integer(0), 46);
    }

    LibraryStore store(location);
    EXPECT_EQ(store.PictureBitmap(4, 0, 40, true), "40" + LongBitmap());
}

} // namespace
} // namespace ulklibrary
