// GoToPage and the page box: the range, the home page, books kept and
// changed, the not-connected message, and the messages that reach it.

#include "RecordingPanes.h"
#include "page/CHTMLTextDoc.h"
#include "platform/Messaging.h"
#include "res/StringTable.h"
#include "session/SessionState.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestApplication.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

namespace {

// Builds a main frame whose panes only record what they are told, then checks each move against
// the session's page and book, the page box's text and the log of updates. Moves arrive by direct
// call, by command action, or as WM_GOTO_PAGE sent or posted. The session is shared by the whole
// process, so the fixture resets it before and after every test and leaves it disconnected. A test
// that needs a move to be taken calls Reset(true) first, which only sets the flag: no login takes
// place.
class PageNavigationTest : public ::testing::Test {
protected:
    // The members, frame_ among them, are built before this body runs, so the frame is made under
    // the state the last test's destructor left.
    PageNavigationTest() { Reset(false); }
    // Runs before the members go, so the frame is destroyed with the session already marked
    // disconnected.
    ~PageNavigationTest() override { Reset(false); }

    static void Reset(bool connected) {
        SessionState& session = Session();
        session.connected = connected;
        session.currentBook = 0;
        session.currentPage = -1;
    }

    QString PageBoxText() const { return frame_->PageBox()->currentText(); }

    // The order matters: widgets need the application object first, and frame_ comes last because
    // it is built from document_ and log_. Destruction runs the other way, so the frame goes
    // before what it was given.
    TestApplication<QApplication> application_;
    MessageBoxRecorder boxes_;
    PaneLog log_;
    CHTMLTextDoc document_;
    std::unique_ptr<CMainFrame> frame_ =
        std::make_unique<CMainFrame>(document_, RecordingPanes(log_));
};

// Parameter rows print as their names.
template <typename Row>
requires requires(const Row& row) {
    row.name;
}
// GoogleTest finds this by argument-dependent lookup, so it must stay in the rows' namespace. The
// constraint keeps it away from types without a name member.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// Shares a field with real command ids, so no command tested here may have the id 0.
constexpr unsigned kDirect = 0; // GoToPage called with page and book

// Where a move starts, how it is asked for, and what must hold afterwards. Rows that go through a
// command leave page and book at 0, and their result is not compared, because triggering an action
// returns nothing.
struct Move {
    const char* name;
    // Without a start the move begins from the reset state, page -1 of book 0.
    std::optional<std::pair<std::int32_t, std::int32_t>> start; // page, book reached first
    unsigned commandId;                                         // or kDirect
    std::int32_t page;
    // 0 keeps the current book: page 7 with book 0, asked for from book 2, ends on page 7 of book
    // 2.
    std::int32_t book;
    int result;
    std::int32_t currentPage;
    std::int32_t currentBook;
    const char* pageBox;
    // Page, then book. The home page is announced as 0 and 1 although the session then holds book
    // 0, so this cannot be worked out from the two fields above.
    std::optional<std::pair<long, std::intptr_t>> hint; // what the panes are told, if anything
};

} // namespace

class GoToPageMoves : public PageNavigationTest, public ::testing::WithParamInterface<Move> {};

TEST_P(GoToPageMoves, MovesOrRefuses) {
    const Move& row = GetParam();
    Reset(true);
    if (row.start) {
        // The start is reached by a real move, not by writing to the session, so the page box and
        // panes agree with it.
        ASSERT_EQ(frame_->GoToPage(row.start->first, row.start->second), 1);
    }
    // Drops the updates of the starting move, so that those counted below belong to the tested
    // move alone.
    log_.entries.clear();

    int result = -1;
    if (row.commandId == kDirect) {
        result = frame_->GoToPage(row.page, row.book);
    } else {
        frame_->CommandAction(row.commandId)->trigger();
    }
    if (row.commandId == kDirect) {
        EXPECT_EQ(result, row.result);
    }
    EXPECT_EQ(Session().currentPage.load(), row.currentPage);
    EXPECT_EQ(Session().currentBook.load(), row.currentBook);
    EXPECT_EQ(PageBoxText(), QString::fromLatin1(row.pageBox));
    // Holds for refused moves too: while connected, a page out of range is turned down without a
    // message box.
    EXPECT_TRUE(boxes_.Shown().empty());

    const auto updates = log_.Updates();
    if (!row.hint) {
        EXPECT_TRUE(updates.empty());
        return;
    }
    // Every pane is told, in the order they were made.
    ASSERT_EQ(updates.size(), 3u);
    const QStringList order{QStringLiteral("pageText"), QStringLiteral("note"),
                            QStringLiteral("pictures")};
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(updates[index].pane, order[index]);
        EXPECT_EQ(updates[index].hint, row.hint->first);
        EXPECT_EQ(updates[index].hintObject, row.hint->second);
    }
}

using PageBook = std::pair<std::int32_t, std::int32_t>;
using Hint = std::pair<long, std::intptr_t>;

// Page 0 and the home page both leave the current page at 0; the book and the box tell them apart.
// From page 5 of book 2, page 0 with book 0 gives book 2 and "Page 0", while HOME_PAGE gives book
// 0 and "HomePage". Pages -2 and 10000 lie just outside the range, and refusing them leaves the
// state as it was.
INSTANTIATE_TEST_SUITE_P(
    Moves, GoToPageMoves,
    ::testing::Values(
        Move{"HomePage", PageBook{5, 2}, kDirect, HOME_PAGE, 0, 1, 0, 0, "HomePage", Hint{0, 1}},
        Move{"HomeCommand", PageBook{5, 2}, ID_GO_TO_HOME_PAGE, 0, 0, 1, 0, 0, "HomePage",
             Hint{0, 1}},
        Move{"PageOfTheCurrentBook", PageBook{5, 2}, kDirect, 7, 0, 1, 7, 2, "Page 7", Hint{7, 2}},
        Move{"LinkToAnotherBook", PageBook{5, 2}, kDirect, 5, 3, 1, 5, 3, "Page 5", Hint{5, 3}},
        Move{"FirstPage", PageBook{5, 2}, kDirect, 0, 0, 1, 0, 2, "Page 0", Hint{0, 2}},
        Move{"LastPage", PageBook{5, 2}, kDirect, 9999, 0, 1, 9999, 2, "Page 9999", Hint{9999, 2}},
        Move{"PastTheLastPage", PageBook{9999, 2}, kDirect, 10000, 0, 0, 9999, 2, "Page 9999",
             std::nullopt},
        Move{"NextOnTheLastPage", PageBook{9999, 2}, ID_NEXT_PAGE, 0, 0, 0, 9999, 2, "Page 9999",
             std::nullopt},
        Move{"BelowTheHomePage", PageBook{5, 2}, kDirect, -2, 0, 0, 5, 2, "Page 5", std::nullopt},
        Move{"NextPage", PageBook{5, 2}, ID_NEXT_PAGE, 0, 0, 1, 6, 2, "Page 6", Hint{6, 2}},
        Move{"PreviousPage", PageBook{5, 2}, ID_PREVIOUS_PAGE, 0, 0, 1, 4, 2, "Page 4", Hint{4, 2}},
        // Page -1 is the home page.
        Move{"PreviousOnPageZero", PageBook{0, 2}, ID_PREVIOUS_PAGE, 0, 0, 1, 0, 0, "HomePage",
             Hint{0, 1}},
        // Book 0 is the library's own: nothing there to load but its home page.
        Move{"NextOnTheHomePage", PageBook{HOME_PAGE, 0}, ID_NEXT_PAGE, 0, 0, 1, 1, 0, "Page 1",
             Hint{1, 0}},
        Move{"FirstMoveEver", std::nullopt, kDirect, 3, 1, 1, 3, 1, "Page 3", Hint{3, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Disconnected {
    const char* name;
    unsigned commandId;
};

class NotConnected : public PageNavigationTest,
                     public ::testing::WithParamInterface<Disconnected> {};

TEST_P(NotConnected, SaysSoAndChangesNothing) {
    // No Reset(true) comes first, so the command meets the disconnected session the constructor
    // left.
    frame_->CommandAction(GetParam().commandId)->trigger();
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, LoadStringResource(IDS_NOT_CONNECTED));
    EXPECT_EQ(boxes_.Shown()[0].style, unsigned(MB_OK));
    EXPECT_EQ(Session().currentPage.load(), -1);
    EXPECT_TRUE(PageBoxText().isEmpty());
    EXPECT_TRUE(log_.Updates().empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, NotConnected,
                         ::testing::Values(Disconnected{"Home", ID_GO_TO_HOME_PAGE},
                                           Disconnected{"Next", ID_NEXT_PAGE},
                                           Disconnected{"Previous", ID_PREVIOUS_PAGE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageNavigationTest, GoToPageMessageSentAnswersWhetherThePageWasTaken) {
    Reset(true);
    // SendMessage returns the handler's own answer, with the page in the first argument and the
    // book in the second.
    EXPECT_EQ(SendMessage(frame_->Handle(), WM_GOTO_PAGE, 12, 3), 1);
    EXPECT_EQ(Session().currentPage.load(), 12);
    EXPECT_EQ(Session().currentBook.load(), 3);
    // The negative page becomes a huge unsigned value in the cast, and the handler has to read it
    // back as the home page.
    EXPECT_EQ(SendMessage(frame_->Handle(), WM_GOTO_PAGE, static_cast<WPARAM>(HOME_PAGE), 0), 1);
    EXPECT_EQ(PageBoxText(), QStringLiteral("HomePage"));
    EXPECT_EQ(SendMessage(frame_->Handle(), WM_GOTO_PAGE, 10000, 0), 0);
    // A page that does not fit 32 bits is refused, not cut down to page 5.
    EXPECT_EQ(SendMessage(frame_->Handle(), WM_GOTO_PAGE, (WPARAM{1} << 32) + 5, 0), 0);
    // Still 0 from the home page: cutting the last message's page to 32 bits would have left 5
    // here.
    EXPECT_EQ(Session().currentPage.load(), 0);
}

TEST_F(PageNavigationTest, GoToPagePostedWhileDisconnectedSaysSoOnce) {
    ASSERT_TRUE(PostMessage(frame_->Handle(), WM_GOTO_PAGE, 4, 0));
    // Posting only queues the message; the box appears while the events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(Session().currentPage.load(), -1);

    Reset(true);
    ASSERT_TRUE(PostMessage(frame_->Handle(), WM_GOTO_PAGE, 4, 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(Session().currentPage.load(), 4);
    EXPECT_EQ(Session().currentBook.load(), 2);
    // The same single box as before, so the second message raised none.
    EXPECT_EQ(boxes_.Shown().size(), 1u);
}

TEST_F(PageNavigationTest, TypingIntoThePageBoxDoesNotNavigate) {
    Reset(true);
    ASSERT_EQ(frame_->GoToPage(5, 2), 1);
    log_.entries.clear();
    frame_->show();
    QComboBox* box = frame_->PageBox();
    box->setFocus();
    // The typed digits replace "Page 5" instead of being added to it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("12"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Session().currentPage.load(), 5);
    EXPECT_TRUE(log_.Updates().empty());
    // An editable combo box by default adds its text to the list on Return; the page box must not
    // collect entries that way.
    EXPECT_EQ(box->count(), 0);
}

TEST_F(PageNavigationTest, PageBoxIsEmptyUntilTheFirstPage) {
    EXPECT_TRUE(PageBoxText().isEmpty());
}
