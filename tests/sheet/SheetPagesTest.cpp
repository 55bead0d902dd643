// The pages of the book sheet against a scripted loopback server: what each
// page asks the library, and what it does with every kind of answer.

#include "SheetTestSupport.h"
#include "net/HttpSession.h"
#include "net/ServerRequest.h"
#include "net/ServerRequestLayer.h"
#include "res/StringTable.h"
#include "session/SessionState.h"
#include "sheet/CAuthorPage.h"
#include "sheet/CBookInfoPage.h"
#include "sheet/CContentsPage.h"
#include "sheet/CFindPage.h"
#include "sheet/CIndexPage.h"
#include "sheet/ContentsCache.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Shows the pages of the book sheet, works their controls as a user would, and checks the requests
// that reached a loopback server, the message boxes shown and the messages the main window
// received. A test queues its reply first and then clicks or shows the page, because the request
// and its answer are over before that call returns. A page to go to is posted to the main window,
// so it is seen after the event loop has turned. The session and the contents cache outlive a
// single test, so the fixture sets both again before each one.
class SheetPages : public ::testing::Test {
protected:
    void SetUp() override {
        SessionState& session = Session();
        session.serverHost = server_.HostAndPort();
        session.currentBook = 3;
        session.currentPage = 12;
        // The host must be in the session before this call, which takes no address itself. A fatal
        // failure here makes gtest skip the test body.
        ASSERT_EQ(ConnectToServer(), 0);
        // Leaves the cache on a book other than the session's book 3, so that contents kept by an
        // earlier test cannot fill a page and spare it the request that a test waits for.
        SharedContentsCache().StartBook(0);
    }
    // Runs before the fixture's members are destroyed, so the connection is closed while server_
    // still exists.
    void TearDown() override { DisconnectFromServer(); }

    // Status 0: the server closes without answering.
    void Reply(int status, std::string body) {
        ScriptedReply reply;
        reply.status = status;
        reply.body = std::move(body);
        if (status == 0) {
            // With an empty raw reply nothing is sent, so the status and body filled in above have
            // no effect.
            reply.raw = "";
        }
        server_.QueueReply(std::move(reply));
    }

    // Gives an empty string when nothing has been asked, so a test that expects a request fails on
    // the comparison instead of calling back() on an empty list.
    std::string LastTarget() const {
        const auto requests = server_.Requests();
        return requests.empty() ? std::string() : requests.back().target;
    }

    std::vector<std::string> Messages() const { return TextsShown(boxes_); }

    LoopbackHttpServer server_;
    MessageBoxRecorder boxes_;
    RecordingMainWindow mainWindow_;
};

// Finds a control at any depth by object name and type; a base class such as QAbstractButton
// matches too. The check is an EXPECT because gtest's ASSERT macros return without a value and
// cannot stand in a function that returns one.
template <typename Control> Control* Child(QWidget& page, const char* name) {
    auto* control = page.findChild<Control*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// The rows of a list or tree, top level only: the text of every column.
std::vector<std::vector<std::string>> Rows(const QTreeWidget& list) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        std::vector<std::string> row;
        // Counts the columns of the widget, not the texts of the item, so a row with a word alone
        // gives {"badger", "", ""} and can be compared with full rows.
        for (int column = 0; column < list.columnCount(); ++column) {
            row.push_back(list.topLevelItem(i)->text(column).toStdString());
        }
        rows.push_back(row);
    }
    return rows;
}

// --- Find -------------------------------------------------------------------

struct FindCase {
    const char* name;
    std::function<void(QWidget&)> choose; // what the user does before pressing
    const char* pressed;                  // the button's object name
    std::string expectedTarget;
};

// gtest finds this by argument-dependent lookup when it prints a parameter, so it has to stay in
// the namespace of FindCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const FindCase& row, std::ostream* out) {
    *out << row.name;
}

// SheetPages also serves plain TEST_F tests, so the parameter is mixed in here and not in the
// fixture itself.
class FindRequests : public SheetPages, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindRequests, CarryTheOptionsAsTheyStandAtThePress) {
    CFindPage page;
    page.show();
    Child<QLineEdit>(page, "findText")->setText(QStringLiteral("fox"));
    // A case made with nullptr holds an empty std::function, and calling that would throw.
    if (GetParam().choose) {
        GetParam().choose(page);
    }
    // The line end after the number is part of the test: "7\r\n" has to be read as page 7.
    Reply(200, "7\r\n");
    Child<QPushButton>(page, GetParam().pressed)->click();
    EXPECT_EQ(LastTarget(), GetParam().expectedTarget);
    // The click only posts the page number, so the message has to be awaited before it is read.
    ASSERT_TRUE(mainWindow_.WaitForMessages(1));
    EXPECT_EQ(mainWindow_.PagesAskedFor(), std::vector<int>{7});
    EXPECT_TRUE(Messages().empty());
    // The page keeps what was typed and chosen, ready to search again.
    EXPECT_EQ(Child<QLineEdit>(page, "findText")->text(), QStringLiteral("fox"));
    // Nothing is typed or chosen again before this press. The main window here records the message
    // and the session stays on page 12, so the whole target is expected to be the same as before.
    Reply(200, "9");
    Child<QPushButton>(page, GetParam().pressed)->click();
    EXPECT_EQ(LastTarget(), GetParam().expectedTarget);
}

// Clicks instead of setting a state: a second call on a check box clears it again, while a radio
// button stays chosen and releases the others of its group.
void Check(QWidget& page, const char* name) {
    Child<QAbstractButton>(page, name)->click();
}

// Book and Page are the values SetUp puts in the session, and Text is what the test types. A
// change to either place has to be made here as well.
const std::string kFind = "/ULKLibrary.dll?Find?Book=3&Page=12&Text=fox";

// Range is -1 while no range button is chosen, then 0 for the entire book, 1 for the current page,
// 2 for notes and 3 for the current chapter. Previous and Next send the same target, so the
// direction is not part of the request. The last argument turns each name into the end of a test
// name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Options, FindRequests,
    ::testing::Values(FindCase{"NothingChosen", nullptr, "nextButton",
                               kFind + "&Range=-1&Case=0&Word=0"},
                      FindCase{"PreviousSendsTheSameAsNext", nullptr, "previousButton",
                               kFind + "&Range=-1&Case=0&Word=0"},
                      FindCase{"MatchCase", [](QWidget& p) { Check(p, "matchCase"); }, "nextButton",
                               kFind + "&Range=-1&Case=1&Word=0"},
                      FindCase{"MatchCaseCheckedThenCleared",
                               [](QWidget& p) {
                                   // Two clicks bring the box back to its first state, so Case is
                                   // 0 again and not 1.
                                   Check(p, "matchCase");
                                   Check(p, "matchCase");
                               },
                               "nextButton", kFind + "&Range=-1&Case=0&Word=0"},
                      FindCase{"WholeWord", [](QWidget& p) { Check(p, "matchWholeWord"); },
                               "previousButton", kFind + "&Range=-1&Case=0&Word=1"},
                      FindCase{"EntireBook", [](QWidget& p) { Check(p, "rangeEntireBook"); },
                               "nextButton", kFind + "&Range=0&Case=0&Word=0"},
                      // The codes follow the buttons' order in the template: Curr. Page
                      // comes before Notes.
                      FindCase{"CurrentPage", [](QWidget& p) { Check(p, "rangeCurrentPage"); },
                               "nextButton", kFind + "&Range=1&Case=0&Word=0"},
                      FindCase{"Notes", [](QWidget& p) { Check(p, "rangeNotes"); }, "nextButton",
                               kFind + "&Range=2&Case=0&Word=0"},
                      FindCase{"CurrentChapterWithBothBoxes",
                               [](QWidget& p) {
                                   // Notes is chosen first to show that the later range button
                                   // replaces it: the target carries Range=3, with no trace of 2.
                                   Check(p, "rangeNotes");
                                   Check(p, "rangeCurrentChapter");
                                   Check(p, "matchCase");
                                   Check(p, "matchWholeWord");
                               },
                               "nextButton", kFind + "&Range=3&Case=1&Word=1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Characters that mean something in a query must not reach it bare: an unescaped & would end Text
// and begin another argument. The space becomes %20 and not +, a typed + becomes %2B, and the
// accented letter goes as its two UTF-8 bytes, %C3%A9. Plain letters stay as they are.
TEST_F(SheetPages, FindEscapesTheTypedTextForTheQuery) {
    CFindPage page;
    page.show();
    Child<QLineEdit>(page, "findText")->setText(QStringLiteral("a b&c=d%e#f+g\u00e9"));
    Reply(200, "1");
    Child<QPushButton>(page, "nextButton")->click();
    EXPECT_EQ(LastTarget(),
              "/ULKLibrary.dll?Find?Book=3&Page=12&Text=a%20b%26c%3Dd%25e%23f%2Bg%C3%A9"
              "&Range=-1&Case=0&Word=0");
}

struct FailureCase {
    const char* name;
    int status; // 0: closed without answering
    std::string body;
    // What goes into the page's text field; the Contents cases leave it empty because that page
    // has none to fill.
    QString typed;
    // The full text of the one box expected, not a part of it.
    std::string message;
};

// The box of a failure with a reason: the page's subject with it.
std::string SaidWithReason(unsigned subjectId, unsigned reasonId, int status = 0) {
    // Fills the reason first and then puts it into the subject's text. A status of 0 means that
    // the reason has no number to take; with 500 the number goes into the reason, and the finished
    // sentence into the subject.
    QString reason = LoadStringResource(reasonId);
    if (status != 0) {
        reason = reason.arg(status);
    }
    return LoadStringResource(subjectId).arg(reason).toStdString();
}

// A Find reply is one number; beyond the request layer's text limit it fails.
const std::string kOversizedReply(HttpReplyLimits{}.maxTextBytes + 1, '7');

void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

class FindFailures : public SheetPages, public ::testing::WithParamInterface<FailureCase> {};

// Each failure must give exactly one box, told before click() returns, and must not send the
// reader anywhere.
TEST_P(FindFailures, AreToldAndLeaveThePageAsItWas) {
    CFindPage page;
    page.show();
    Child<QLineEdit>(page, "findText")->setText(GetParam().typed);
    // Ticks the box so that it differs from its state on a new page; otherwise a page that reset
    // itself after a failure would still pass the check below.
    Check(page, "matchCase");
    Reply(GetParam().status, GetParam().body);
    Child<QPushButton>(page, "nextButton")->click();
    EXPECT_EQ(Messages(), std::vector<std::string>{GetParam().message});
    EXPECT_EQ(Child<QLineEdit>(page, "findText")->text(), GetParam().typed);
    EXPECT_TRUE(Child<QCheckBox>(page, "matchCase")->isChecked());
    // Gives a posted message the chance to arrive. Without this turn the list would be empty even
    // if the page had posted one.
    QCoreApplication::processEvents();
    EXPECT_TRUE(mainWindow_.Received().empty());
}

// A 404 is an answer and not a fault: the box names the typed text, even when that is empty. Other
// failures name a reason, apart from a closed connection, which has a sentence of its own. An
// empty body with status 200 holds no number and so counts as unreadable.
INSTANTIATE_TEST_SUITE_P(
    Replies, FindFailures,
    ::testing::Values(FailureCase{"NotFound", 404, "", QStringLiteral("lost words"),
                                  "Cannot find the string: lost words"},
                      FailureCase{"NotFoundWithEmptyText", 404, "", QString(),
                                  "Cannot find the string: "},
                      FailureCase{"ServerError", 500, "boom", QStringLiteral("x"),
                                  SaidWithReason(IDS_TEXT_NOT_SEARCHED, IDS_REASON_STATUS, 500)},
                      FailureCase{"EmptyReply", 200, "", QStringLiteral("x"),
                                  SaidWithReason(IDS_TEXT_NOT_SEARCHED, IDS_REASON_UNREADABLE)},
                      FailureCase{"Oversized", 200, kOversizedReply, QStringLiteral("x"),
                                  SaidWithReason(IDS_TEXT_NOT_SEARCHED, IDS_REASON_TOO_LARGE)},
                      FailureCase{"ClosedWithoutAnswering", 0, "", QStringLiteral("x"),
                                  "Error when connect to the library"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Index ------------------------------------------------------------------

TEST_F(SheetPages, IndexOpensWithTheSampleRowsSortedByWord) {
    CIndexPage page;
    page.show();
    const std::vector<std::vector<std::string>> rows = {
        {"Final", "", ""}, {"Margaret", "", ""}, {"Tobias", "chap1", "context"}};
    EXPECT_EQ(Rows(*page.List()), rows);
    EXPECT_EQ(page.List()->headerItem()->text(1).toStdString(), "Chapter");
    EXPECT_EQ(page.List()->columnWidth(2), 280);
    EXPECT_TRUE(server_.Requests().empty()) << "the sample rows need no server";

    // Made while the first page is still open, so rows shared between pages would show up here as
    // duplicates.
    CIndexPage second;
    second.show();
    EXPECT_EQ(Rows(*second.List()), rows) << "every new page starts with the sample rows only";
}

// The page number of a row is not among its columns: "Final" shows an empty chapter and context
// and still leads to page 4. Both ways of opening a row must use that hidden number.
TEST_F(SheetPages, DisplayAndDoubleClickGoToTheSelectedRowsPage) {
    CIndexPage page;
    page.show();
    auto* display = Child<QPushButton>(page, "displayButton");
    display->click();
    // Lets anything the click may have posted arrive, so that the empty list below means
    // something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(mainWindow_.Received().empty()) << "Display without a selected row does nothing";

    QTreeWidget& list = *page.List();
    list.setCurrentItem(list.topLevelItem(0)); // "Final"
    display->click();
    EXPECT_TRUE(mainWindow_.Received().empty()) << "posted, not sent";
    ASSERT_TRUE(mainWindow_.WaitForMessages(1));
    EXPECT_EQ(mainWindow_.PagesAskedFor(), std::vector<int>{4});

    QTreeWidgetItem* tobias = list.topLevelItem(2);
    const QPoint at = list.visualItemRect(tobias).center();
    // visualItemRect gives viewport coordinates, so the double click goes to the viewport and not
    // to the list around it.
    DoubleClick(list.viewport(), at);
    // The recorder counts from the start of the test, so the second wait asks for two messages and
    // the first page, 4, still stands before 340.
    ASSERT_TRUE(mainWindow_.WaitForMessages(2));
    EXPECT_EQ(mainWindow_.PagesAskedFor(), (std::vector<int>{4, 340}));
}

// A second look-up keeps the rows of the first and of the samples, and sorts all of them together
// without regard to case: "Final" comes between "badger" and "fox".
TEST_F(SheetPages, LookUpsAddTheirRowsToThoseShown) {
    CIndexPage page;
    page.show();
    auto* word = Child<QLineEdit>(page, "indexWord");
    word->setText(QStringLiteral("fox & hound"));
    // The fields are word, page, chapter and context. The first three tabs split the row and a
    // fourth stays inside the context, as "the quick\tbrown fox" shows. The badger row ends after
    // its page, which leaves its chapter and context empty.
    Reply(200, "fox\t12\tOne\tthe quick\tbrown fox\nbadger\t3\n");
    Child<QPushButton>(page, "findButton")->click();
    EXPECT_EQ(LastTarget(), "/ULKLibrary.dll?GetIndexWord?Book=3&Text=fox%20%26%20hound");

    word->setText(QStringLiteral("zebra"));
    // No line end follows this row, and it must be listed all the same.
    Reply(200, "zebra\t9\tTwo");
    word->setFocus();
    QTest::keyClick(word, Qt::Key_Return); // Enter looks the word up too
    EXPECT_EQ(LastTarget(), "/ULKLibrary.dll?GetIndexWord?Book=3&Text=zebra");

    const std::vector<std::vector<std::string>> rows = {{"badger", "", ""},
                                                        {"Final", "", ""},
                                                        {"fox", "One", "the quick\tbrown fox"},
                                                        {"Margaret", "", ""},
                                                        {"Tobias", "chap1", "context"},
                                                        {"zebra", "Two", ""}};
    // The list can be read without waiting for its fill to end, since so few rows are placed
    // before the click returns.
    EXPECT_EQ(Rows(*page.List()), rows);
    EXPECT_TRUE(Messages().empty());
}

class IndexFailures : public SheetPages, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(IndexFailures, AreToldAndLeaveTheListAsItWas) {
    CIndexPage page;
    page.show();
    Child<QLineEdit>(page, "indexWord")->setText(GetParam().typed);
    Reply(GetParam().status, GetParam().body);
    Child<QPushButton>(page, "findButton")->click();
    EXPECT_EQ(Messages(), std::vector<std::string>{GetParam().message});
    // The three sample rows are still there and nothing was added.
    EXPECT_EQ(page.List()->topLevelItemCount(), 3);
}

// Has no oversized case like that of Find: an index reply past its limits is cut after its last
// whole row and listed, not refused.
INSTANTIATE_TEST_SUITE_P(
    Replies, IndexFailures,
    ::testing::Values(FailureCase{"NotFound", 404, "", QStringLiteral("wombat"),
                                  "Cannot find the string: wombat"},
                      FailureCase{"ServerError", 503, "busy", QStringLiteral("x"),
                                  SaidWithReason(IDS_INDEX_NOT_LOOKED_UP, IDS_REASON_STATUS, 503)},
                      FailureCase{"EmptyReply", 200, "", QStringLiteral("x"),
                                  SaidWithReason(IDS_INDEX_NOT_LOOKED_UP, IDS_REASON_UNREADABLE)},
                      FailureCase{"ClosedWithoutAnswering", 0, "", QStringLiteral("x"),
                                  "Error when connect to the library"}),
    [](const auto& info) { return std::string(info.param.name); });

// WPARAM tells whether the request succeeded and LPARAM carries the record. The record here is a
// local variable, so the Index page must not delete what it is handed, unlike the Author and Book
// Info pages.
TEST_F(SheetPages, IndexRequestDoneAddsOnlyASuccessfulReply) {
    CIndexPage page;
    page.show();
    ServerRequest failed;
    EXPECT_EQ(page.WindowProc(WM_REQUEST_DONE, 0, reinterpret_cast<LPARAM>(&failed)), 0);
    EXPECT_EQ(page.WindowProc(WM_REQUEST_DONE, 1, 0), 0) << "a message without a record";
    EXPECT_EQ(page.List()->topLevelItemCount(), 3);
}

// --- Contents ---------------------------------------------------------------

class ContentsFailures : public SheetPages, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ContentsFailures, AreToldWithAnEmptyTreeAndTheCacheUntouched) {
    // Puts the cache on the session's own book but without entries, so the page still has to ask,
    // and anything found in the cache afterwards can only have come from the failed reply.
    SharedContentsCache().StartBook(3);
    SharedContentsCache().RemoveEntries();
    Reply(GetParam().status, GetParam().body);
    CContentsPage page;
    // Showing the page sends the request, so the reply has to be queued by now.
    page.show();
    EXPECT_EQ(LastTarget(), "/ULKLibrary.dll?GetContents?Book=3");
    EXPECT_EQ(Messages(), std::vector<std::string>{GetParam().message});
    EXPECT_EQ(page.Tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(SharedContentsCache().Entries().empty());

    // A double click with nothing to go to does nothing.
    DoubleClick(page.Tree()->viewport(), QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_TRUE(mainWindow_.Received().empty());
}

// The typed text is left empty here, and a 404 has a different meaning from the other pages: the
// library offers no contents at all, so the box names no search text.
INSTANTIATE_TEST_SUITE_P(
    Replies, ContentsFailures,
    ::testing::Values(
        FailureCase{"NotFound", 404, "", {}, "Library doesn't have the Contents capability"},
        FailureCase{"ServerError",
                    500,
                    "",
                    {},
                    SaidWithReason(IDS_CONTENTS_NOT_LOADED, IDS_REASON_STATUS, 500)},
        FailureCase{"EmptyReply",
                    200,
                    "",
                    {},
                    SaidWithReason(IDS_CONTENTS_NOT_LOADED, IDS_REASON_UNREADABLE)},
        FailureCase{"ClosedWithoutAnswering", 0, "", {}, "Error when connect to the library"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SheetPages, ContentsRequestDoneIsIgnored) {
    Reply(404, "");
    CContentsPage page;
    // The page takes its reply while it is being shown and not through this message, so a message
    // that claims success but has no record must simply return 0.
    EXPECT_EQ(page.WindowProc(WM_REQUEST_DONE, 1, 0), 0);
}

// One row is sent: entry 1, parent 0 for the top level, its title, and page 2. Building the page
// asks nothing, the first show() asks once, and hiding and showing it again neither asks a second
// time nor adds the entry twice.
TEST_F(SheetPages, ContentsAreAskedForOnlyWhenThePageIsFirstShown) {
    Reply(200, "1\t0\tOne\t2\n");
    CContentsPage page;
    EXPECT_TRUE(server_.Requests().empty());
    page.show();
    page.hide();
    page.show();
    EXPECT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(page.Tree()->topLevelItemCount(), 1);
}

// --- Author and Book Info ---------------------------------------------------

TEST_F(SheetPages, AuthorAndBookInfoShowEmptyControls) {
    CAuthorPage author;
    author.show();
    EXPECT_EQ(Child<QListWidget>(author, "authorNames")->count(), 0);
    EXPECT_TRUE(Child<QLineEdit>(author, "authorEmail")->text().isEmpty());
    EXPECT_TRUE(Child<QLineEdit>(author, "authorEmail")->isReadOnly());
    CBookInfoPage bookInfo;
    bookInfo.show();
    EXPECT_EQ(Child<QTreeWidget>(bookInfo, "bookInfoList")->topLevelItemCount(), 0);
    EXPECT_TRUE(server_.Requests().empty());
}

// A request that names one of these pages passes to it: the page releases
// the record and its reply, whatever the outcome. Run under the sanitizers,
// a leak or a double release fails the test.
TEST_F(SheetPages, AuthorAndBookInfoReleaseTheRequestsHandedToThem) {
    CAuthorPage author;
    CBookInfoPage bookInfo;
    for (MessageWindow* page : std::vector<MessageWindow*>{&author, &bookInfo}) {
        Reply(200, "some text");
        // Not deleted here: naming a page in notifyWindow hands the record over, and it must not
        // be touched once SendServerRequest has been called.
        auto* succeeded = new ServerRequest();
        succeeded->url = "/ULKLibrary.dll?GetContents?Book=3";
        succeeded->bodyKind = BodyText;
        succeeded->notifyWindow = page->Handle();
        EXPECT_EQ(SendServerRequest(succeeded), RequestOk);

        // A failed request is handed over in the same way, so the page must also release a record
        // that brings no usable reply.
        Reply(500, "");
        auto* failed = new ServerRequest();
        failed->url = "/ULKLibrary.dll?GetContents?Book=3";
        failed->bodyKind = BodyText;
        failed->notifyWindow = page->Handle();
        EXPECT_EQ(SendServerRequest(failed), RequestHttpError);

        EXPECT_EQ(page->WindowProc(WM_REQUEST_DONE, 1, 0), 0) << "no record, nothing to release";
    }
}

} // namespace
