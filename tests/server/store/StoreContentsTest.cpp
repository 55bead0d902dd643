// What the store keeps reads back alike from both stores: Find's candidate
// pages in either case, wildcards of the search taken as text, and a book
// replaced or removed by another node is never served from what this one
// keeps of it.
#include "server/accounts/Accounts.h"
#include "server/http/RequestDecoder.h"
#include "server/library/LibraryService.h"
#include "server/store/LibraryStore.h"
#include "tests/server/support/StoreParameter.h"
#include "tests/server/support/TestLibrary.h"
#include "text/Windows1252.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ulklibrary {
namespace {

// Each test gets a store that SetUp opens on a fresh library's location. One test runs a table of
// needles through CandidatePages. The other two open a second LibraryStore on the same location,
// change the book through it, and ask again through the first, which has already answered for that
// book once.
class StoreContents : public test::EmptyLibraryTest {
protected:
    void SetUp() override {
        EmptyLibraryTest::SetUp();
        // A skip in the base's SetUp returns from that function only, so this one must stop by
        // itself before it dereferences location_.
        if (IsSkipped())
            return;
        store_.emplace(*location_);
    }

    std::optional<LibraryStore> store_;
};

// pages holds indexes into book.pages, counted from 0. Whole vectors are compared, so order and
// duplicates matter too.
struct SearchRow {
    const char* name;
    const char* needle; // UTF-8, as Find hands it on
    std::vector<int> pages;
};

TEST_P(StoreContents, CandidatePagesHoldEveryPageThatMatchesInAnyCase) {
    BookData book;
    book.title = "Search";
    // A hex escape takes in every hex digit that follows, so the a after \x8A is written \x61; a
    // plain a would become part of the escape.
    book.pages = {
        "<P>Un \xC9lan vif</P>",     // 0: capital E acute
        "<P>100% sure</P>",          // 1
        "<P>100x sure</P>",          // 2
        "<P>a_b c</P>",              // 3
        "<P>axb c</P>",              // 4
        "<P>soft\xADhyphen</P>",     // 5: a soft hyphen
        "<P>\x8A\x61rka</P>",        // 6: S caron
        "<P>back\\slash</P>",        // 7
        "<P>OEUVRE \x8C\x75vre</P>", // 8: OE ligature
    };
    // This must come before AddBook. The byte C9 of page 0 becomes C3 89, which the needle's C3 A9
    // meets only when case is ignored.
    for (std::string& page : book.pages) // written in the code page, kept as UTF-8
        page = windows1252::ToUtf8Exact(page);
    const int id = store_->AddBook(book);
    // Pages 2 and 4 are decoys: read as wildcards, "0% s" would also match "100x sure", and "a_b"
    // would match "axb".
    const std::vector<SearchRow> rows{
        {"lower case finds a capital", "\xC3\xA9lan", {0}},
        {"capitals find lower case", "\xC3\x89LAN VIF", {0}},
        {"percent is text", "0% s", {1}},
        {"underscore is text", "a_b", {3}},
        {"invisible characters are kept",
         "ft\xC2\xAD"
         "h",
         {5}},
        {"letters beyond Latin-1", "\xC5\xA1\x61r", {6}},
        {"backslash is text", "k\\s", {7}},
        {"ligature", "\xC5\x93uv", {8}},
        {"no page", "nowhere", {}},
    };
    for (const SearchRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(store_->CandidatePages(id, row.needle), row.pages);
    }
}

TEST_P(StoreContents, ANewEditionHasANewEditionNumber) {
    BookData book;
    book.title = "Editions";
    book.pages = {"<P>First.</P>"};
    const int id = store_->AddBook(book);
    const std::optional<std::int64_t> first = store_->Edition(id);
    ASSERT_TRUE(first);
    LibraryStore other(*location_);
    // The same book goes in again, so the edition number must change even when the contents do
    // not.
    ASSERT_TRUE(other.ReplaceBook(id, book, [](Database&) { return EditionMoves{}; }));
    const std::optional<std::int64_t> second = store_->Edition(id);
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    ASSERT_TRUE(other.RemoveBook(id));
    EXPECT_FALSE(store_->Edition(id));
}

TEST_P(StoreContents, APictureReplacedByAnotherNodeIsNotServedStale) {
    // Only the bitmap differs between two calls, so the body of a reply tells which edition it
    // came from.
    auto bookWithPicture = [](const std::string& bitmap) {
        BookData book;
        book.title = "Pictures";
        book.pages = {"<P>Page.</P>"};
        PictureRecord picture;
        picture.number = 1;
        picture.caption = "A picture";
        picture.smallBitmap = bitmap;
        picture.largeBitmap = bitmap;
        book.pictures = {picture};
        return book;
    };
    const int id = store_->AddBook(bookWithPicture("old bitmap"));
    Accounts accounts(*store_);
    LibraryService service(*store_, accounts);
    const std::string target =
        "/ULKLibrary.dll?GetSmallPicture?Book=" + std::to_string(id) + "&Page=0&Index=1";
    auto picture = [&] {
        const DecodeResult decoded = DecodeRequest("GET", target, nullptr);
        EXPECT_EQ(decoded.status, DecodeStatus::Ok) << decoded.error;
        const Reply reply = service.Handle(decoded.request, "127.0.0.1");
        return std::make_pair(reply.status, std::string(reply.Body()));
    };
    // This first request gives the service its chance to keep the old bitmap; without it the later
    // checks could not catch a stale one.
    EXPECT_EQ(picture(), std::make_pair(200u, std::string("old bitmap")));

    LibraryStore otherNode(*location_);
    const BookData replacement = bookWithPicture("new bitmap");
    ASSERT_TRUE(otherNode.ReplaceBook(id, replacement, [](Database&) { return EditionMoves{}; }));
    EXPECT_EQ(picture(), std::make_pair(200u, std::string("new bitmap")));
    ASSERT_TRUE(otherNode.RemoveBook(id));
    EXPECT_EQ(picture().first, 404u);
}

// The TEST_P bodies run only through this instantiation, once for each value of BothStores().
INSTANTIATE_TEST_SUITE_P(Both, StoreContents, test::BothStores(), test::StoreParamName);

} // namespace
} // namespace ulklibrary
