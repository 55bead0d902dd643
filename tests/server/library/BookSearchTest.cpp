/*
 * Runs FindNextPage on one book of accented text in a real store and compares the page it returns
 * with the one a table row expects. The suite's setup creates the store in a temporary folder and
 * adds the book once; the rows share both and only read them. A book-wide search starts after the
 * query's page, so a row that begins on a matching page still expects another one.
 */
#include "server/library/BookSearch.h"

#include "server/store/LibraryStore.h"
#include "tests/server/support/TestLibrary.h"

#include <gtest/gtest.h>

namespace ulklibrary {
namespace {

struct FindCase {
    const char* name;
    int page;
    std::string text;
    FindRange range;
    bool matchCase;
    bool wholeWord;
    std::optional<int> found;
};

void PrintTo(const FindCase& c, std::ostream* out) {
    *out << c.name;
}

class FindNextPageTest : public testing::TestWithParam<FindCase> {
protected:
    static void SetUpTestSuite() {
        folder_ = new test::TemporaryFolder;
        LibraryStore::Create(folder_->Path() / "library.db");
        store_ = new LibraryStore(folder_->Path() / "library.db");
        BookData book;
        book.title = "Latin";
        // The literal after \xA9 is split because a hex escape would take the following "e" as one
        // more digit.
        book.pages = {"<H1>Caf\xC3\x89</H1>",
                      "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                      "e and caf\xC3\xA9s",
                      "\xC5\xA0u\xC5\xBEi \xC5\x92"
                      "uvre",
                      "plain ascii text", "STRASSE caf\xC3\x89"};
        book.hasContents = true;
        // The chapters begin on pages 0 and 3, so a chapter search from page 3 finds "café" on
        // page 4 but misses "crème" on page 1.
        book.contents = {{1, 0, 0, "One"}, {2, 0, 3, "Two"}};
        book_ = store_->AddBook(book);
    }
    static void TearDownTestSuite() {
        // The store goes first, since its database file lies in the folder.
        delete store_;
        delete folder_;
    }

    static test::TemporaryFolder* folder_;
    static LibraryStore* store_;
    static int book_;
};

test::TemporaryFolder* FindNextPageTest::folder_ = nullptr;
LibraryStore* FindNextPageTest::store_ = nullptr;
int FindNextPageTest::book_ = 0;

TEST_P(FindNextPageTest, FindsThePageAReaderWouldSee) {
    const FindCase& c = GetParam();
    FindQuery query;
    query.book = book_;
    query.page = c.page;
    query.text = c.text;
    query.range = c.range;
    query.matchCase = c.matchCase;
    query.wholeWord = c.wholeWord;
    EXPECT_EQ(FindNextPage(*store_, query), c.found);
}

// From page 0, "café" is found on page 1 inside "cafés"; as a whole word it is found only on page
// 4. With case matched, "cafÉ" passes over page 0, where the C is a capital.
INSTANTIATE_TEST_SUITE_P(
    Table, FindNextPageTest,
    testing::Values(
        // Latin letters of either case, through the trigram index.
        FindCase{"LatinAnyCase", 0, "caf\xC3\xA9", FindRange::EntireBook, false, false, 1},
        FindCase{"LatinWrapsToTheStart", 4, "CAF\xC3\x89", FindRange::EntireBook, false, true, 0},
        FindCase{"LatinMatchCase", 0, "caf\xC3\x89", FindRange::EntireBook, true, false, 4},
        FindCase{"LatinWholeWord", 0, "caf\xC3\xA9", FindRange::EntireBook, false, true, 4},
        FindCase{"CaronAndLigature", 0, "\xC5\xA1u\xC5\xBDi \xC5\x93", FindRange::EntireBook, false,
                 false, 2},
        FindCase{"AccentIsNotItsLetter", 0, "creme", FindRange::EntireBook, false, false,
                 std::nullopt},
        FindCase{"ShortText", 0, "\xC3\xBB", FindRange::EntireBook, false, false, 1},
        FindCase{"ChapterOnly", 3, "caf\xC3\xA9", FindRange::CurrentChapter, false, false, 4},
        FindCase{"ChapterMisses", 3, "cr\xC3\xA8me", FindRange::CurrentChapter, false, false,
                 std::nullopt},
        FindCase{"CurrentPage", 3, "ascii", FindRange::CurrentPage, false, false, 3},
        FindCase{"Notes", 0, "ascii", FindRange::Notes, false, false, std::nullopt}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace ulklibrary
