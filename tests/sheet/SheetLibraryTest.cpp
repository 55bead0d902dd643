// The pages of the book sheet against a real library server.

#include "SheetTestLibrary.h"
#include "SheetTestSupport.h"
#include "frame/CMainSheet.h"
#include "net/ServerRequestLayer.h"
#include "session/SessionState.h"
#include "sheet/CContentsPage.h"
#include "sheet/CFindPage.h"
#include "sheet/CIndexPage.h"
#include "sheet/ContentsCache.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// One library server serves all tests of a suite, while the session, the message box recorder and
// the main window are set up anew for each test. A test may thus change the session freely, but
// not the books on the server.
class SheetLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library_ = new SheetTestLibrary(); }
    static void TearDownTestSuite() { delete library_; }

    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that didn't start.
        ASSERT_TRUE(library_->IsRunning());
        library_->ConnectSession(kSheetBook, 1);
    }

    void TearDown() override { DisconnectFromServer(); }

    std::vector<std::string> Messages() const { return TextsShown(boxes_); }

    static constexpr int kSheetBook = SheetTestLibrary::kSheetBook;
    static constexpr int kSmallBook = SheetTestLibrary::kSmallBook;
    static inline SheetTestLibrary* library_ = nullptr;

    MessageBoxRecorder boxes_;
    // Receives the page requests that the sheet's pages post, so a test can wait for them and
    // compare the pages asked for.
    RecordingMainWindow mainWindow_;
};

// The image an item shows, by the name of its file.
std::string ImageName(const QTreeWidgetItem& item) {
    // Both images are brought to the same format, because QImage's comparison also tells formats
    // apart and equal pixels could otherwise count as different.
    const QImage shown =
        item.icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    for (const char* name :
         {"contents-book", "contents-page-yellow", "contents-page-cyan", "contents-page-green"}) {
        const QImage image = QImage(QStringLiteral(":/res/icons/%1.png").arg(QLatin1String(name)))
                                 .convertToFormat(QImage::Format_ARGB32);
        // Two null images compare equal, so without the null check an item without an icon would
        // match a picture that failed to load.
        if (!image.isNull() && image == shown) {
            return name;
        }
    }
    return "?";
}

// One line per item, indented by its depth: title, page, image and whether
// it is expanded (+) or not (-).
void Outline(const QTreeWidgetItem& item, int depth, std::string& out) {
    // Chapter A, at depth 1, gives two blanks and then "Chapter A p1 contents-page-yellow -". The
    // page number is kept in the user data of column 0, not in a visible column.
    out += std::string(2 * depth, ' ') + item.text(0).toStdString() + " p" +
           std::to_string(item.data(0, Qt::UserRole).toInt()) + " " + ImageName(item) +
           (item.isExpanded() ? " +" : " -") + "\n";
    // Children follow their parent directly, and those of a collapsed item are listed too, so the
    // outline covers the whole tree and not just what is on view.
    for (int i = 0; i < item.childCount(); ++i) {
        Outline(*item.child(i), depth + 1, out);
    }
}

std::string Outline(const QTreeWidget& tree) {
    std::string out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        Outline(*tree.topLevelItem(i), 0, out);
    }
    return out;
}

// Top-level entries carry the book image and deeper ones the yellow page. Only the first top-level
// entry starts expanded.
const std::string kSheetBookOutline = "Part One p1 contents-book +\n"
                                      "  Chapter A p1 contents-page-yellow -\n"
                                      "    Section A.1 p3 contents-page-yellow -\n"
                                      "      Passage A.1.a p3 contents-page-yellow -\n"
                                      "Part Two p4 contents-book -\n"
                                      "  Chapter B p5 contents-page-yellow -\n"
                                      "  Chapter C p6 contents-page-yellow -\n";

// Chapter Two has no children and still shows the book image: the level decides, not whether there
// is something below.
const std::string kSmallBookOutline = "Chapter One p1 contents-book +\n"
                                      "  More of one p2 contents-page-yellow -\n"
                                      "Chapter Two p3 contents-book -\n";

// Builds a new page on each call and drops it on return, so whatever a second call sees without
// asking the server can only come from the shared cache.
std::string ShownOutline() {
    CContentsPage page;
    page.show();
    return Outline(*page.Tree());
}

TEST_F(SheetLibrary, ContentsTreeShowsTheBooksEntriesWithTheirImages) {
    EXPECT_EQ(ShownOutline(), kSheetBookOutline);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(SharedContentsCache().CachedBook(), kSheetBook);
    // One entry for each of the seven lines of the outline.
    EXPECT_EQ(SharedContentsCache().Entries().size(), 7u);
}

TEST_F(SheetLibrary, ContentsCacheServesTheSameBookUntilAnotherBookOrANewConnection) {
    ContentsCache& cache = SharedContentsCache();
    ASSERT_EQ(ShownOutline(), kSheetBookOutline);
    // An entry the server never sent: seen again only if the cache is used.
    cache.Append({99, 0, 77, "Only in the cache"});
    // The extra entry comes last at the top level, so it gets the book image, and being not the
    // first it stays collapsed.
    EXPECT_EQ(ShownOutline(), kSheetBookOutline + "Only in the cache p77 contents-book -\n");

    // The cache holds one book at a time. Showing another one replaces the entries, the extra one
    // included.
    Session().currentBook = kSmallBook;
    EXPECT_EQ(ShownOutline(), kSmallBookOutline);
    EXPECT_EQ(cache.CachedBook(), kSmallBook);

    Session().currentBook = kSheetBook;
    // This lands among the small book's entries, which are thrown away when the sheet's book is
    // fetched again.
    cache.Append({99, 0, 77, "Only in the cache"});
    EXPECT_EQ(ShownOutline(), kSheetBookOutline) << "another book's entries were replaced";

    // What the library dialog does after connecting.
    cache.Append({99, 0, 77, "Only in the cache"});
    // The current book hasn't changed, so only the emptied cache can make the page ask the server
    // again and lose the extra entry.
    cache.RemoveEntries();
    EXPECT_EQ(ShownOutline(), kSheetBookOutline);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SheetLibrary, DoubleClickPostsTheEntrysPageAndLeavesItsBranchAsItWas) {
    CContentsPage page;
    page.show();
    QTreeWidget& tree = *page.Tree();
    const auto doubleClick = [&](QTreeWidgetItem* item) {
        // The item's rectangle is relative to the viewport, so the item has to be scrolled into
        // view before its centre can be clicked.
        tree.scrollToItem(item);
        DoubleClick(tree.viewport(), tree.visualItemRect(item).center());
    };

    QTreeWidgetItem* partOne = tree.topLevelItem(0);
    doubleClick(partOne);
    EXPECT_TRUE(mainWindow_.Received().empty()) << "posted, not sent";
    ASSERT_TRUE(mainWindow_.WaitForMessages(1));
    // A QTreeWidget by default toggles an item with children on a double click. Part One must stay
    // open here, and Chapter A, which also has a child, must stay closed below.
    EXPECT_TRUE(partOne->isExpanded());

    QTreeWidgetItem* chapterA = partOne->child(0);
    doubleClick(chapterA);
    ASSERT_TRUE(mainWindow_.WaitForMessages(2));
    EXPECT_FALSE(chapterA->isExpanded());

    // An item in a collapsed branch has no rectangle to click, so the branch is opened first.
    chapterA->setExpanded(true);
    doubleClick(chapterA->child(0));
    ASSERT_TRUE(mainWindow_.WaitForMessages(3));
    // Part One and Chapter A both begin on page 1, and Section A.1 on page 3.
    EXPECT_EQ(mainWindow_.PagesAskedFor(), (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(ImageName(*chapterA->child(0)), "contents-page-yellow");
}

TEST_F(SheetLibrary, DoubleClickInTheSheetLeavesTheSheetOpen) {
    CMainSheet sheet(nullptr, 0);
    bool stillOpen = false;
    QTimer::singleShot(0, &sheet, [&] {
        auto* tree = sheet.findChild<QTreeWidget*>(QStringLiteral("contentsTree"));
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem* partTwo = tree->topLevelItem(1);
        ASSERT_NE(partTwo, nullptr);
        DoubleClick(tree->viewport(), tree->visualItemRect(partTwo).center());
        mainWindow_.WaitForMessages(1);
        // Noted before done closes the sheet, and after waiting for the message, so a sheet that
        // closed in response would be noticed.
        stillOpen = sheet.isVisible();
        sheet.done(0);
    });
    sheet.DoModal();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(mainWindow_.PagesAskedFor(), std::vector<int>{4});
}

TEST_F(SheetLibrary, ContentsFailuresAreTold) {
    Session().currentBook = 0; // the home page has no contents
    EXPECT_EQ(ShownOutline(), "");
    DisconnectFromServer();
    // The book is set again after disconnecting, so that this failure comes from the missing
    // connection and not from book 0.
    Session().currentBook = kSheetBook;
    EXPECT_EQ(ShownOutline(), "");
    // The messages come in the order of the two attempts, and each attempt shows exactly one.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Library doesn't have the Contents capability",
                                                    "Error when connect to the library"}));
    EXPECT_TRUE(SharedContentsCache().Entries().empty());
}

struct FindCase {
    const char* name;
    const char* text;
    int fromPage;
    std::vector<const char*> checked; // object names of the boxes and buttons to check
    int foundPage;                    // -1: not found
};

void PrintTo(const FindCase& row, std::ostream* out) {
    *out << row.name;
}

// SheetLibrary already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SheetLibraryFind : public SheetLibrary, public ::testing::WithParamInterface<FindCase> {};

TEST_P(SheetLibraryFind, LandsOnThePageTheServerNames) {
    // The search starts from the session's page, so it is set before the button is clicked.
    Session().currentPage = GetParam().fromPage;
    CFindPage page;
    page.show();
    page.findChild<QLineEdit*>(QStringLiteral("findText"))->setText(QLatin1String(GetParam().text));
    for (const char* name : GetParam().checked) {
        page.findChild<QAbstractButton*>(QLatin1String(name))->click();
    }
    // With whole words, "lighthouse" from page 2 passes over "lighthouses" on page 3 and lands on
    // 5. "keeper" from page 3 within the chapter finds nothing further on, wraps round to page 1
    // and stops at 2; over the entire book it goes on to 6.
    page.findChild<QPushButton*>(QStringLiteral("nextButton"))->click();
    if (GetParam().foundPage < 0) {
        EXPECT_EQ(Messages(), std::vector<std::string>{"Cannot find the string: " +
                                                       std::string(GetParam().text)});
        // Page requests are posted, so pending events are run first; otherwise a request still in
        // the queue would go unnoticed.
        QCoreApplication::processEvents();
        EXPECT_TRUE(mainWindow_.Received().empty());
        return;
    }
    EXPECT_TRUE(Messages().empty());
    ASSERT_TRUE(mainWindow_.WaitForMessages(1));
    EXPECT_EQ(mainWindow_.PagesAskedFor(), std::vector<int>{GetParam().foundPage});
}

// Page 1 "The Lighthouse", 2 "lighthouse keeper", 3 "lighthouses", 5
// "LightHouse", 6 "keeper"; Part One holds pages 1 to 3.
INSTANTIATE_TEST_SUITE_P(
    Options, SheetLibraryFind,
    ::testing::Values(FindCase{"NextPageHoldingTheText", "lighthouse", 1, {}, 2},
                      FindCase{"MatchCaseSkipsOtherCases", "LightHouse", 1, {"matchCase"}, 5},
                      FindCase{"WithoutMatchCaseAnyCase", "LightHouse", 1, {}, 2},
                      FindCase{"WholeWordSkipsLongerWords", "lighthouse", 2, {"matchWholeWord"}, 5},
                      FindCase{"PartsOfWordsWithoutWholeWord", "lighthouse", 2, {}, 3},
                      FindCase{"CurrentPageOnly", "lighthouse", 2, {"rangeCurrentPage"}, 2},
                      FindCase{
                          "CurrentChapterWrapsWithinIt", "keeper", 3, {"rangeCurrentChapter"}, 2},
                      FindCase{"EntireBookGoesPastTheChapter", "keeper", 3, {"rangeEntireBook"}, 6},
                      FindCase{"NotesFindNothing", "lighthouse", 1, {"rangeNotes"}, -1},
                      FindCase{"Miss", "albatross", 1, {}, -1},
                      FindCase{"TextWithQueryCharacters", "keeper climbs", 1, {}, 2},
                      FindCase{"AmpersandReachesTheServerAsText", "keeper&Range=1", 1, {}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SheetLibrary, IndexLookUpAddsTheServersRowsBesideTheSampleRows) {
    CIndexPage page;
    page.show();
    auto* word = page.findChild<QLineEdit*>(QStringLiteral("indexWord"));
    auto* find = page.findChild<QPushButton*>(QStringLiteral("findButton"));
    word->setText(QStringLiteral("LIGHTHOUSE"));
    find->click();
    // A miss between two hits: it gives the one message expected below, adds no row and doesn't
    // hinder the next look-up.
    word->setText(QStringLiteral("wombat"));
    find->click();
    word->setText(QStringLiteral("keeper"));
    find->click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Cannot find the string: wombat"});

    QTreeWidget& list = *page.List();
    std::vector<std::string> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem& item = *list.topLevelItem(i);
        rows.push_back(QStringLiteral("%1|%2|%3|p%4")
                           .arg(item.text(0), item.text(1), item.text(2),
                                QString::number(item.data(0, Qt::UserRole).toInt()))
                           .toStdString());
    }
    // Two rows for each word found join the three sample rows. The list is sorted without regard
    // to case, as "keeper" stands between "Final" and "Margaret", and not by arrival, since
    // "lighthouse" was looked up first.
    EXPECT_EQ(rows,
              (std::vector<std::string>{"Final|||p4", "keeper|Part One|the lighthouse keeper|p2",
                                        "keeper|Part Two|the last keeper|p6",
                                        "lighthouse|Part One|the Lighthouse stands|p1",
                                        "lighthouse|Part Two|the LightHouse in capitals|p5",
                                        "Margaret|||p40", "Tobias|chap1|context|p340"}));

    QTreeWidgetItem* lastKeeper = list.topLevelItem(2);
    DoubleClick(list.viewport(), list.visualItemRect(lastKeeper).center());
    ASSERT_TRUE(mainWindow_.WaitForMessages(1));
    // Two ways to the same request: the double click above asks for row 2, page 6, and the display
    // button for the current row 4, page 5.
    list.setCurrentItem(list.topLevelItem(4));
    page.findChild<QPushButton*>(QStringLiteral("displayButton"))->click();
    ASSERT_TRUE(mainWindow_.WaitForMessages(2));
    EXPECT_EQ(mainWindow_.PagesAskedFor(), (std::vector<int>{6, 5}));
}

} // namespace
