// A new edition in the place of a book: highlights found again by their
// text, notes moved with their pictures, nothing lost.
#include "server/annotations/EditionReplace.h"

#include "server/annotations/AnnotationExport.h"
#include "server/annotations/HighlightAnchoring.h"
#include "server/books/BookImport.h"
#include "server/common/Limits.h"
#include "server/library/ReplyFormats.h"
#include "server/store/LibraryStore.h"
#include "tests/server/support/EpubFixture.h"
#include "tests/server/support/StoreParameter.h"
#include "tests/server/support/TestLibrary.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;
using test::EpubFixture;

// Each result stands at the index of its markup, so an index into this list is the page number
// that a highlight carries.
std::vector<VisibleTextMap> Pages(const std::vector<std::string>& markup) {
    std::vector<VisibleTextMap> pages;
    for (const std::string& page : markup)
        pages.push_back(MapVisibleText(page));
    return pages;
}

// The highlight of text's first occurrence after skip on page.
AnchoredHighlight On(const std::vector<std::string>& markup, int page, const std::string& text,
                     std::size_t skip = 0) {
    // The page is used as an index from 0, so page 1 is the second string of the list.
    const VisibleTextMap map = MapVisibleText(markup[static_cast<std::size_t>(page)]);
    // The text must occur at or after skip. The position found counts characters of the visible
    // text, and ReaderOffset turns both ends into the offsets that highlights are stored with; the
    // end is the offset just past the last character.
    const std::size_t at = map.text.find(text, skip);
    return {page, map.ReaderOffset(at), map.ReaderOffset(at + text.size())};
}

// One highlight and two editions of a book. Places are given as a text to look for and where to
// start looking, not as offsets, so a row can be read without counting through markup.
struct AnchorCase {
    const char* name;
    std::vector<std::string> oldPages;
    std::vector<std::string> newPages;
    // Page of the old edition, an index into oldPages.
    int page;
    std::string text;
    std::size_t skip; // where on the old page to look for text
    int newPage;      // -1 when it cannot be placed
    // Where on the new page to start looking for the same text. It matters when the text stands
    // there more than once, and it is not used when newPage is -1.
    std::size_t newSkip;
};

class ReanchorTest : public testing::TestWithParam<AnchorCase> {};

// Runs one row: the highlight is built on the old pages, sent through ReanchorHighlights, and
// compared with the same text located by On in the new pages.
TEST_P(ReanchorTest, FindsTheTextAgain) {
    const AnchorCase& row = GetParam();
    const AnchoredHighlight old = On(row.oldPages, row.page, row.text, row.skip);
    // One highlight goes in, so one entry must come back, even when no place is found: an empty
    // entry is how that is told.
    const auto placed = ReanchorHighlights(Pages(row.oldPages), Pages(row.newPages), {old});
    ASSERT_EQ(placed.size(), 1u);
    if (row.newPage < 0) {
        EXPECT_FALSE(placed[0]);
        return;
    }
    ASSERT_TRUE(placed[0]);
    // The expected offsets are worked out from the new markup by the same helper, so the test
    // checks which occurrence was chosen.
    const AnchoredHighlight expected = On(row.newPages, row.newPage, row.text, row.newSkip);
    EXPECT_EQ(placed[0]->page, expected.page);
    EXPECT_EQ(placed[0]->start, expected.start);
    EXPECT_EQ(placed[0]->end, expected.end);
    // Reads the text back through the offsets returned. This would catch a pair of offsets that
    // cuts through the words or takes in a neighbour.
    EXPECT_EQ(HighlightedText(MapVisibleText(row.newPages[static_cast<std::size_t>(row.newPage)]),
                              *placed[0]),
              row.text);
}

// The word fox stands here twice, after "The quick " and after "a slow ", so a bare "fox" needs
// its surroundings to be told apart.
const std::string kFoxes = "<P>The quick fox runs. <P>Later a slow fox sleeps.";

// Page 0 is empty in each row, so the text starts on page 1. In RepeatedTextTakesItsContext the
// old fox follows ten characters, "The quick ". In the new text "A slow " puts another fox after
// seven, which is nearer, but newSkip 20 passes it and reaches the one after "The quick ". In
// TextMovedALittle the first "the live system" follows the 22 characters of "Mailing lists discuss
// ", so newSkip 30 leads to the one after "Booting".
INSTANTIATE_TEST_SUITE_P(
    Table, ReanchorTest,
    testing::Values(
        AnchorCase{"Unchanged", {"", kFoxes}, {"", kFoxes}, 1, "slow fox", 0, 1, 0},
        AnchorCase{"TextMovedOnThePage",
                   {"", kFoxes},
                   {"", "<H1>New heading</H1><P>A new paragraph first. " + kFoxes},
                   1,
                   "slow fox",
                   0,
                   1,
                   0},
        AnchorCase{"MovedToAnotherPage",
                   {"", kFoxes, "<P>End."},
                   {"", "<P>Other text.", "<P>Later a slow fox sleeps.", "<P>End."},
                   1,
                   "slow fox",
                   0,
                   2,
                   0},
        // The nearer "fox" of the new edition is the other one.
        AnchorCase{"RepeatedTextTakesItsContext",
                   {"", kFoxes},
                   {"", "<P>A slow fox sleeps. " + kFoxes},
                   1,
                   "fox",
                   10,
                   1,
                   20},
        // Nothing round the word is left: another "fox" is not this one.
        AnchorCase{"ContextGoneIsKeptAside",
                   {"", "<P>one fox here", "<P>two", "<P>three"},
                   {"", "<P>a fox there", "<P>two", "<P>another fox"},
                   1,
                   "fox",
                   0,
                   -1,
                   0},
        // The chapter went; the same words stand in a passage about
        // something else.
        AnchorCase{"DeletedChapterIsNotMovedOntoALikePassage",
                   {"", "<P>Mailing lists are where the live system is discussed by its users.",
                    "<H1>Booting</H1><P>Booting the live system from a USB stick takes a minute."},
                   {"", "<P>Mailing lists are where the live system is discussed by its users."},
                   2,
                   "the live system",
                   0,
                   -1,
                   0},
        // A word added after it, a page break before it, and the same words
        // in another passage nearer its old place: still found, there.
        AnchorCase{"TextMovedALittle",
                   {"", "<P>Intro. <P>Booting the live system from a USB stick takes a minute."},
                   {"", "<P>Intro. <P>New paragraph.",
                    "<P>Mailing lists discuss the live system too. <P>Booting the live system "
                    "quickly from a USB stick takes a minute."},
                   1,
                   "the live system",
                   0,
                   2,
                   30},
        AnchorCase{"TagsChangedTextKept",
                   {"", "<P>The <B>quick </B>brown fox"},
                   {"", "<P>The quick <I>brown </I>fox"},
                   1,
                   "quick brown",
                   0,
                   1,
                   0},
        AnchorCase{"TextGone", {"", kFoxes}, {"", "<P>Nothing like it."}, 1, "slow fox", 0, -1, 0}),
    [](const testing::TestParamInfo<AnchorCase>& info) { return std::string(info.param.name); });

// Sets the place, the caption and the large bitmap, and leaves the other fields of the record at
// their defaults.
PictureRecord Picture(int page, int number, const std::string& caption, const std::string& bitmap) {
    PictureRecord picture;
    picture.page = page;
    picture.number = number;
    picture.caption = caption;
    picture.largeBitmap = bitmap;
    return picture;
}

// The first old picture shares its bitmap with one new picture and the second shares its caption
// with the other. The third shares neither, so each way of matching is needed once and one picture
// is left over.
TEST(MatchPictures, ByImageThenByCaption) {
    const std::vector<PictureRecord> old{Picture(1, 1, "Red", "red pixels"),
                                         Picture(1, 2, "Map", "old map"),
                                         Picture(2, 1, "Gone", "gone")};
    const std::vector<PictureRecord> now{Picture(1, 1, "Map", "new map"),
                                         Picture(3, 1, "Red, moved", "red pixels")};
    const auto matches = MatchPictures(old, now);
    // The answer has one entry for each old picture, in the old order. The value is an index into
    // the new list, not a page or picture number.
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0], 1u); // same image, new caption
    EXPECT_EQ(matches[1], 0u); // same caption, new image
    EXPECT_FALSE(matches[2]);
}

// The whole way, through the command line.
class ReplaceBook : public testing::TestWithParam<test::StoreKind> {};

// Stores a first edition with two users' highlights and a note, runs the real program to replace
// it, then reads the results back through the store that was open all along.
TEST_P(ReplaceBook, MovesEveryUsersHighlightsAndNotesAndKeepsWhatFindsNoPlace) {
    // A store that cannot be used here gives a reason, and the test is then skipped instead of
    // failing.
    if (const std::string missing = test::StoreSkipReason(GetParam()); !missing.empty())
        GTEST_SKIP() << missing;
    test::TestLibrary library(GetParam());
    LibraryStore& store = library.Store();
    test::TemporaryFolder folder;
    ImportReport report;
    const fs::path first = EpubFixture().Write(folder.Path() / "first.epub");
    const int book = store.AddBook(ReadBook(first, nullptr, report));
    // The offsets have to be counted in the markup as the store gives it back, since that is what
    // the import made of the EPUB's own XHTML.
    const std::vector<std::string> oldPages = {store.PageMarkup(book, 0).value(),
                                               store.PageMarkup(book, 1).value()};
    const std::int64_t alice = store.FindUser("alice")->id;
    const std::int64_t bob = store.FindUser("bob")->id;
    const AnchoredHighlight quick = On(oldPages, 1, "quick brown");
    const AnchoredHighlight web = On(oldPages, 1, "the web");
    // Each record is start, end and text with commas between, and "@@" parts two records. Alice
    // marks both passages and Bob just the one that survives, so the summary must name one lost
    // highlight, not two.
    store.SetHighlights(alice, book, 1,
                        std::to_string(quick.start) + "," + std::to_string(quick.end) +
                            ",quick brown@@" + std::to_string(web.start) + "," +
                            std::to_string(web.end) + ",the web");
    store.SetHighlights(bob, book, 1,
                        std::to_string(quick.start) + "," + std::to_string(quick.end) +
                            ",quick brown");
    store.StoreNote(alice, book, 1, 1, "the red one");

    // The new edition: a preface before the first chapter, the outside link
    // gone, the picture in the second chapter.
    EpubFixture second;
    // A reference, so the edits below change the book that second.Write puts on disk.
    std::string& chapter = second.files["OEBPS/text/ch1.xhtml"];
    // A length of 0 makes this an insertion before the heading. It pushes the rest of the chapter
    // back, so the old offsets no longer fit.
    chapter.replace(chapter.find("<h1>"), 0, "<p>A preface for the second edition.</p>");
    // Cuts from the link up to the end of its paragraph and closes the sentence with a full stop.
    // The words "the web" go with it, which gives Alice a highlight without a place.
    chapter.replace(chapter.find(" or <a href=\"https"),
                    chapter.find("</p>", chapter.find(" or <a href=\"https")) -
                        chapter.find(" or <a href=\"https"),
                    ".");
    // Copied before the erase below, because both take everything from the figure to the end of
    // the chapter.
    const std::string figure = chapter.substr(chapter.find("<figure>"));
    chapter.erase(chapter.find("<figure>"));
    second.files["OEBPS/text/ch2.xhtml"] = EpubFixture::Xhtml(
        "<h1>Chapter Two</h1><p>Middle.</p>" + figure + "<p id=\"end\">The end.</p>");
    const fs::path file = second.Write(folder.Path() / "second.epub");

    const StoreLocation& location = library.Location();
    // The location is a connection string or a file path, depending on the store under test. The
    // single quotes keep it one argument for the shell even with spaces in it. Standard output
    // goes to a file for the check of the summary, and error output is dropped.
    const std::string command =
        std::string(ULKLIBRARY_EXECUTABLE) + " import --store '" +
        (location.IsPostgres() ? location.Connection() : location.File().string()) + "' " +
        file.string() + " --replace " + std::to_string(book) + " >" +
        (folder.Path() / "out.txt").string() + " 2>/dev/null";
    // std::system returns a wait status, so the exit code has to be taken out of it before it is
    // compared with 0.
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);

    // The summary says how many found no place, and which.
    std::ifstream summary(folder.Path() / "out.txt");
    // The extra parentheses round the first argument keep this from being read as the declaration
    // of a function.
    const std::string printed((std::istreambuf_iterator<char>(summary)),
                              std::istreambuf_iterator<char>());
    EXPECT_NE(printed.find("  1 highlights and 0 notes not placed (kept for export):\n"
                           "  not placed (kept for export): alice's highlight \"the web\" (old "
                           "page 1); its words are gone\n"),
              std::string::npos)
        << printed;
    // Had the new edition been added beside the old one, there would be three.
    EXPECT_EQ(store.Books().size(), 2u); // the fixture book and this one, same number
    const std::string newPage = store.PageMarkup(book, 1).value();
    // The empty string stands in for page 0, so that index 1 and the stored page number agree.
    const AnchoredHighlight moved = On({"", newPage}, 1, "quick brown");
    // The preface now comes first, so an unchanged offset would mean that the highlight had not
    // been moved.
    EXPECT_GT(moved.start, quick.start);
    const std::string expected =
        std::to_string(moved.start) + "," + std::to_string(moved.end) + ",quick brown";
    // An exact comparison: Alice's list must also have lost the record of "the web", which would
    // otherwise point at other words.
    EXPECT_EQ(store.Highlights(alice, book, 1), expected);
    EXPECT_EQ(store.Highlights(bob, book, 1), expected);
    // The note follows its picture to the second chapter, page 2, and must be gone from its old
    // place, not copied.
    EXPECT_EQ(store.Note(alice, book, 2, 1), "the red one");
    EXPECT_FALSE(store.Note(alice, book, 1, 1));

    // The highlight of the text that went is kept and exported.
    const AnnotationSet annotations = CollectAnnotations(store, location, "alice", book);
    // The unplaced highlight has left the page's own list, so the export is where its text must
    // still turn up.
    ASSERT_EQ(annotations.books.size(), 1u);
    ASSERT_EQ(annotations.books[0].unplaced.size(), 1u);
    EXPECT_EQ(annotations.books[0].unplaced[0].text, "the web");
    EXPECT_NE(AnnotationsMarkdown(annotations)
                  .find("### Not placed in the new edition\n"
                        "\nOld page 1, highlight:\n> the web\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Stores, ReplaceBook, test::BothStores(), test::StoreParamName);

// Two old pages whose text the new edition puts on one page: what one
// upload cannot carry back is kept aside, never dropped.
struct MergeCase {
    const char* name;
    int highlightsPerPage;
    int wordsPerHighlight;
};

class ReplaceMerge : public testing::TestWithParam<MergeCase> {};

// Fills two old pages with highlights, joins them into one new page and looks at the planned
// moves. The plan has to stay within both limits and account for each highlight.
TEST_P(ReplaceMerge, KeepsAPageWithinWhatOneUploadCarries) {
    const MergeCase& row = GetParam();
    // Words of one width, so that none is found inside another.
    const auto word = [](char prefix, int n) {
        // Pads to five digits, so word('a', 7) gives a00007. The number must have no more than
        // five digits, or the padding length would wrap round.
        std::string digits = std::to_string(n);
        return prefix + std::string(5 - digits.size(), '0') + digits;
    };
    std::vector<std::string> oldPages;
    std::vector<std::vector<std::string>> texts(2);
    for (int page = 0; page < 2; ++page) {
        std::string markup;
        for (int h = 0; h < row.highlightsPerPage; ++h) {
            std::string text;
            for (int w = 0; w < row.wordsPerHighlight; ++w) {
                if (w > 0)
                    text += ' ';
                // Numbers the words through the whole page: with 20 words to a highlight, word 3
                // of highlight 2 is 2 * 20 + 3 = 43, a00043. The letter keeps the two pages apart
                // once they are joined.
                text += word(page ? 'b' : 'a', h * row.wordsPerHighlight + w);
            }
            markup += "<P>" + text + "</P>"; // no run holds more than the reader keeps
            texts[static_cast<std::size_t>(page)].push_back(text);
        }
        oldPages.push_back(markup);
    }
    test::TestLibrary library;
    LibraryStore& store = library.Store();
    BookData book;
    book.title = "Merged";
    book.pages = oldPages;
    const int id = store.AddBook(book);
    const std::int64_t alice = store.FindUser("alice")->id;
    std::size_t total = 0;
    for (int page = 0; page < 2; ++page) {
        std::string records;
        for (const std::string& text : texts[static_cast<std::size_t>(page)]) {
            // The texts are unique on their page, so the first occurrence is the right one.
            const AnchoredHighlight at = On(oldPages, page, text);
            if (!records.empty())
                records += "@@";
            records += std::to_string(at.start) + "," + std::to_string(at.end) + "," + text;
            ++total;
        }
        store.SetHighlights(alice, id, page, records);
    }
    // Same book with both texts on page 0, the second old page's text following the first's.
    BookData merged = book;
    merged.pages = {oldPages[0] + oldPages[1]};

    ReplaceReport report;
    // PlanEditionMoves takes a Database, so the library's file is opened a second time; MustExist
    // keeps a wrong path from passing as a new, empty database.
    const std::unique_ptr<Database> database =
        Database::Open(library.DatabasePath(), Database::OpenMode::MustExist);
    const EditionMoves moves = PlanEditionMoves(*database, id, merged, report);

    // One user and one new page make one entry, which holds the records from both old pages.
    ASSERT_EQ(moves.highlights.size(), 1u);
    const std::string& records = moves.highlights[0].records;
    const std::vector<StoredHighlight> placed = ParseHighlightRecords(records);
    EXPECT_LE(placed.size(), limits::kMaxHighlightRecords);
    EXPECT_LE(records.size(), limits::kMaxTextBytes);
    // Guards the test itself: were the limits raised above these numbers, the checks before this
    // would pass without testing anything.
    EXPECT_GT(moves.unplaced.size(), 0u) << "the case should overflow one upload";
    // Placed and kept aside must add up to what was stored, so a record dropped or counted twice
    // shows here.
    EXPECT_EQ(placed.size() + moves.unplaced.size(), total);
    EXPECT_EQ(report.placedHighlights, placed.size());
    // The overflow is what comes last on the page, the second old page's.
    for (const EditionMoves::Unplaced& kept : moves.unplaced)
        EXPECT_EQ(kept.page, 1) << kept.text;
}

// The first row puts 2 * 2100 = 4200 short records on one page. The second has just 600, but each
// text is 20 words of 6 characters and 19 spaces, 139 bytes, so the texts alone come to 83400
// bytes.
INSTANTIATE_TEST_SUITE_P(Overflow, ReplaceMerge,
                         testing::Values(MergeCase{"MoreRecordsThanOneUploadHolds", 2100, 1},
                                         MergeCase{"MoreBytesThanOneUploadHolds", 300, 20}),
                         [](const testing::TestParamInfo<MergeCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace ulklibrary
