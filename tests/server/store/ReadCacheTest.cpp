// The server keeps pages and picture bitmaps in memory. What it serves must
// still be what the library holds: a book replaced or removed, by another
// process or through the server's own store, is never answered from memory.
#include "server/store/ReadCache.h"

#include "server/books/BookFolderReader.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;

KeptBytes Bytes(std::string text) {
    return KeptBytes::Of(std::move(text));
}

const ReadCache::Key kPage{ReadCache::Kind::Page, 1, 1, 1, 0, {}};
const ReadCache::Key kOtherPage{ReadCache::Kind::Page, 1, 1, 2, 0, {}};
const ReadCache::Key kPicture{ReadCache::Kind::SmallPicture, 1, 1, 1, 1, {}};

TEST(ReadCache, KeepsEachEntryUnderItsBooksEdition) {
    ReadCache cache(1024);
    cache.Insert(kPage, Bytes("page"));
    ASSERT_TRUE(cache.Find(kPage));
    EXPECT_EQ(cache.Find(kPage).bytes, "page");
    ReadCache::Key nextEdition = kPage;
    nextEdition.edition = 2;
    EXPECT_FALSE(cache.Find(nextEdition));
    EXPECT_FALSE(cache.Find(kPicture)); // the same place, another kind
}

TEST(ReadCache, TheOldestEntriesGoWhenTheBytesRunOut) {
    ReadCache cache(2500); // two entries of 1000 bytes and what each costs besides
    cache.Insert(kPage, Bytes(std::string(1000, 'a')));
    cache.Insert(kOtherPage, Bytes(std::string(1000, 'b')));
    cache.Insert(kPicture, Bytes(std::string(1000, 'c')));
    EXPECT_FALSE(cache.Find(kPage));
    EXPECT_TRUE(cache.Find(kOtherPage));
    EXPECT_TRUE(cache.Find(kPicture));
    cache.Insert(kPage, Bytes(std::string(2500, 'd'))); // more than the whole
    EXPECT_FALSE(cache.Find(kPage));
    EXPECT_TRUE(cache.Find(kPicture));
}

// Tiny entries count what keeping them costs, so a flood of them (a Find's
// answer for each of many texts) cannot grow the cache past its bound.
TEST(ReadCache, ManyTinyEntriesStayWithinTheBound) {
    ReadCache cache(64 * 1024);
    for (int i = 0; i < 10000; ++i) {
        ReadCache::Key key{ReadCache::Kind::FindCandidates, 1, 1, 0, 0, std::to_string(i)};
        cache.Insert(key, Bytes(""));
    }
    int kept = 0;
    for (int i = 0; i < 10000; ++i)
        kept +=
            cache.Find({ReadCache::Kind::FindCandidates, 1, 1, 0, 0, std::to_string(i)}) ? 1 : 0;
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 1000); // at least 64 bytes each
    EXPECT_TRUE(cache.Find({ReadCache::Kind::FindCandidates, 1, 1, 0, 0, "9999"}));
}

// The small book's folder with page 1 and its first picture changed.
fs::path SecondEdition(const fs::path& folder) {
    const fs::path copy = folder / "second-edition";
    fs::copy(test::FixturePath("small-book"), copy, fs::copy_options::recursive);
    std::ofstream(copy / "pages" / "1.ulkp", std::ios::app)
        << "<P>Added in the second edition.</P>\n";
    std::ifstream in(copy / "pictures.txt");
    std::string pictures((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    pictures.replace(pictures.find("images/red.png"), 14, "images/green.jpg");
    std::ofstream(copy / "pictures.txt", std::ios::trunc) << pictures;
    return copy;
}

int Run(const std::string& arguments) {
    const std::string command =
        std::string(ULKLIBRARY_EXECUTABLE) + " " + arguments + " >/dev/null 2>&1";
    return WEXITSTATUS(std::system(command.c_str()));
}

struct Change {
    const char* name;
    // Changes the book; true when it is gone afterwards.
    std::function<bool(test::TestLibrary&, const fs::path& secondEdition)> apply;
};

void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

class ServedAfterAChange : public testing::TestWithParam<Change> {};

TEST_P(ServedAfterAChange, IsWhatTheLibraryNowHolds) {
    test::TestLibrary library;
    test::TemporaryFolder folder;
    const fs::path second = SecondEdition(folder.Path());
    const std::string book = std::to_string(library.SmallBook());
    const std::string page = "/ULKLibrary.dll?GetPage?Book=" + book + "&Page=1";
    const std::string picture = "/ULKLibrary.dll?GetSmallPicture?Book=" + book + "&Page=1&Index=1";
    // Text only the second edition holds, on page 1: its Find's candidate
    // pages are kept too.
    const std::string find = "/ULKLibrary.dll?Find?Book=" + book +
                             "&Page=0&Text=Added+in+the+second&Range=0&Case=0&Word=0";
    // Asked often enough that every network thread and connection has kept them.
    test::HttpAnswer oldPage;
    test::HttpAnswer oldPicture;
    for (int i = 0; i < 12; ++i) {
        oldPage = test::Send(library.Port(), "GET", page);
        oldPicture = test::Send(library.Port(), "GET", picture);
        EXPECT_EQ(test::Send(library.Port(), "GET", find).status, 404u);
    }
    ASSERT_EQ(oldPage.status, 200u);
    ASSERT_EQ(oldPicture.status, 200u);

    const bool gone = GetParam().apply(library, second);

    for (int i = 0; i < 12; ++i) {
        const test::HttpAnswer newPage = test::Send(library.Port(), "GET", page);
        const test::HttpAnswer newPicture = test::Send(library.Port(), "GET", picture);
        const test::HttpAnswer found = test::Send(library.Port(), "GET", find);
        if (gone) {
            EXPECT_EQ(newPage.status, 404u);
            EXPECT_EQ(newPicture.status, 404u);
            EXPECT_EQ(found.status, 404u);
            continue;
        }
        EXPECT_EQ(found.status, 200u);
        EXPECT_EQ(found.body, "1\r\n");
        EXPECT_EQ(newPage.status, 200u);
        EXPECT_NE(newPage.body, oldPage.body);
        EXPECT_EQ(newPage.body, library.Store().PageMarkup(library.SmallBook(), 1));
        EXPECT_EQ(newPicture.status, 200u);
        EXPECT_NE(newPicture.body, oldPicture.body);
        EXPECT_EQ(newPicture.body, library.Store().PictureBitmap(library.SmallBook(), 1, 1, false));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServedAfterAChange,
    testing::Values(Change{"ReplacedByAnotherProcess",
                           [](test::TestLibrary& library, const fs::path& second) {
                               EXPECT_EQ(Run("import " + library.DatabasePath().string() + " " +
                                             second.string() + " --replace " +
                                             std::to_string(library.SmallBook())),
                                         0);
                               return false;
                           }},
                    Change{"RemovedByAnotherProcess",
                           [](test::TestLibrary& library, const fs::path&) {
                               EXPECT_EQ(Run("remove-book " + library.DatabasePath().string() +
                                             " " + std::to_string(library.SmallBook())),
                                         0);
                               return true;
                           }},
                    Change{"ReplacedThroughTheServersStore",
                           [](test::TestLibrary& library, const fs::path& second) {
                               std::vector<std::string> notes;
                               EXPECT_TRUE(library.Store().ReplaceBook(
                                   library.SmallBook(), ReadBookFolder(second, notes),
                                   [](Database&) { return EditionMoves{}; }));
                               return false;
                           }},
                    Change{"RemovedThroughTheServersStore",
                           [](test::TestLibrary& library, const fs::path&) {
                               EXPECT_TRUE(library.Store().RemoveBook(library.SmallBook()));
                               return true;
                           }}),
    [](const testing::TestParamInfo<Change>& info) { return info.param.name; });

} // namespace
} // namespace ulklibrary
