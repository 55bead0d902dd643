// The reader's main window in this process, against a real `ulklibrary`
// serving the sample book on a loopback port: connecting through the library
// dialog, the home page, moving through the book, and the close check when
// the server has gone.

#include "app/CLibraryDialog.h"
#include "frame/CMainFrame.h"
#include "net/ServerRequestLayer.h"
#include "page/CHTMLTextDoc.h"
#include "page/CHTMLTextView.h"
#include "platform/Messaging.h"
#include "res/StringTable.h"
#include "session/SessionState.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/support/LibraryTool.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace {

using ulklibrary::test::ServerProcess;

// Takes the reader's way through a live library: the dialog logs in, the frame loads the home
// page, and commands or messages turn the pages. Tests in a suite share one server and database,
// while each gets a new frame. The session is global, so the fixture sets it up before each test
// and disconnects after it. Pages arrive through the event loop, so a test waits for one with
// WaitForPage before it reads the layout or moves on.
const QString kServer = QStringLiteral(ULKLIBRARY_EXECUTABLE);
const QString kSampleBook = QStringLiteral(SAMPLE_BOOK_PATH);
// The login rows below spell out this name and password again, so a change here has to be made
// there too.
const QString kUser = QStringLiteral("demo");
const QString kPassword = QStringLiteral("open sesame");
constexpr int kPatience = 30000; // milliseconds: a bound, not a wait

class ReaderFrame : public ::testing::Test {
protected:
    // Runs once for ReaderFrame and again for ReaderLogins, which inherits it as a suite of its
    // own, so each gets a fresh folder, database and server.
    static void SetUpTestSuite() {
        folder_ = new QTemporaryDir();
        database_ = folder_->filePath(QStringLiteral("library.db"));
        // An empty string means the library was made; anything else is the reason it was not, and
        // shows in the failure.
        ASSERT_EQ(MakeLibrary(kServer, database_, {kSampleBook}, kUser, kPassword.toUtf8()), "");
        server_ = new ServerProcess(database_.toStdString());
    }

    static void TearDownTestSuite() {
        // The server goes first, because its database lies in the folder that the next line
        // removes.
        delete server_;
        delete folder_;
    }

    ReaderFrame() {
        DisconnectFromServer();
        SessionState& session = Session();
        session.currentBook = 0;
        session.currentPage = -1;
        session.libraryList.clear();
        // The shared server is the default; a test with a server of its own overwrites this.
        session.serverHost = Host(*server_);
    }
    ~ReaderFrame() override {
        // Members outlive the destructor's body, so without this the frame and its panes would
        // still be there while the connection is taken down.
        frame_.reset();
        DisconnectFromServer();
    }

    static std::string Host(const ServerProcess& server) {
        return "127.0.0.1:" + std::to_string(server.Port());
    }

    // Types into the library dialog and presses Connect; the status it shows.
    QString ConnectThroughTheDialog(const QString& host, const QString& user,
                                    const QString& password) {
        CLibraryDialog dialog(frame_.get());
        dialog.show();
        // The fields are found by object name; renaming one in the dialog makes findChild return
        // null here.
        dialog.findChild<QComboBox*>(QStringLiteral("hostBox"))->setEditText(host);
        dialog.findChild<QLineEdit*>(QStringLiteral("userNameEdit"))->setText(user);
        dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(password);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("connectButton")),
                          Qt::LeftButton);
        // Read straight after the click with no wait, so the click must carry the login through to
        // its result before it returns.
        return dialog.StatusText();
    }

    CHTMLTextView* Page() const { return frame_->PageTextPane(); }

    // Runs the event loop until the page is on display with its highlights.
    bool WaitForPage(int book, int page) {
        // Takes the book first and the page second, the reverse of GoToPage and WM_GOTO_PAGE:
        // GoToPage(3, 1) is awaited as WaitForPage(1, 3). Book and page are compared as well as
        // the loaded flag, so a page left from the last move does not end the wait.
        return QTest::qWaitFor(
            [&] {
                return Page()->PageLoaded() && Page()->LoadedBook() == book &&
                       Page()->LoadedPage() == page && Page()->StoredHighlightsPlaced();
            },
            kPatience);
    }

    QString PageBoxText() const { return frame_->PageBox()->currentText(); }

    void Trigger(unsigned commandId) { frame_->CommandAction(commandId)->trigger(); }

    static inline QTemporaryDir* folder_ = nullptr;
    static inline QString database_;
    static inline ServerProcess* server_ = nullptr;

    // Declared ahead of the frame, so the recorder is there from before the frame is built until
    // after it has gone.
    MessageBoxRecorder boxes_;
    CHTMLTextDoc document_;
    std::unique_ptr<CMainFrame> frame_ = std::make_unique<CMainFrame>(document_);
};

struct Login {
    const char* name;
    const char* host; // null: the test's server
    const char* user;
    const char* password;
    const char* status;
};

void PrintTo(const Login& row, std::ostream* out) {
    *out << row.name;
}

} // namespace

class ReaderLogins : public ReaderFrame, public ::testing::WithParamInterface<Login> {};

TEST_P(ReaderLogins, TheDialogShowsWhatTheLibrarySaid) {
    const Login& row = GetParam();
    const QString host = row.host != nullptr ? QString::fromLatin1(row.host)
                                             : QString::fromStdString(Host(*server_));
    EXPECT_EQ(ConnectThroughTheDialog(host, QString::fromLatin1(row.user),
                                      QString::fromLatin1(row.password)),
              QString::fromLatin1(row.status));
    // A failed login is reported in the dialog's status alone, not in a message box.
    EXPECT_TRUE(boxes_.Shown().empty());
    // Only an accepted user is taken to the home page.
    EXPECT_EQ(Session().currentPage.load(), -1);
    EXPECT_TRUE(PageBoxText().isEmpty());
}

// A wrong password and an unknown user give the same text. Port 70000 is above 65535, the highest
// there is, and gets a different answer from a valid port where nobody listens.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReaderLogins,
    ::testing::Values(
        Login{"WrongPassword", nullptr, "demo", "open sesam", "ERROR: INVALID USER OR PASSWORD"},
        Login{"UnknownUser", nullptr, "nobody", "open sesame", "ERROR: INVALID USER OR PASSWORD"},
        // Nothing listens on port 1 of the loopback: the check cannot be made.
        Login{"UnreachableHost", "127.0.0.1:1", "demo", "open sesame",
              "ERROR: UNABLE TO CHECK USER"},
        Login{"PortOutOfRange", "127.0.0.1:70000", "demo", "open sesame",
              "ERROR: UNABLE TO CONNECT"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderFrame, AcceptedUserReachesTheHomePage) {
    EXPECT_EQ(ConnectThroughTheDialog(QString::fromStdString(Host(*server_)), kUser, kPassword),
              QStringLiteral("CONNECTED"));
    // The session keeps the password in form encoding, where a space becomes a plus sign.
    EXPECT_EQ(Session().password, "open+sesame");
    // The test asks for no page itself: the accepted login alone brings up the home page, which
    // counts as page 0 of book 0.
    ASSERT_TRUE(WaitForPage(0, 0));
    EXPECT_EQ(PageBoxText(), QStringLiteral("HomePage"));
    EXPECT_GT(Page()->Layout().LineCount(), 0);
}

TEST_F(ReaderFrame, ForbiddenCharactersAreRefusedBeforeAnythingIsSent) {
    // The name holds & and =, which separate fields and values in form data. The refusal comes as
    // a message box naming the field, and the dialog's status stays as it was.
    EXPECT_EQ(ConnectThroughTheDialog(QString::fromStdString(Host(*server_)),
                                      QStringLiteral("demo&admin=1"), kPassword),
              QStringLiteral("DISCONNECTED"));
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text,
              LoadStringResource(IDS_INVALID_CHARACTERS).arg(QStringLiteral("User Name")));
    EXPECT_FALSE(Session().connected.load());
}

TEST_F(ReaderFrame, NextPreviousAndHomeMoveThroughTheBook) {
    ASSERT_EQ(ConnectThroughTheDialog(QString::fromStdString(Host(*server_)), kUser, kPassword),
              QStringLiteral("CONNECTED"));
    ASSERT_TRUE(WaitForPage(0, 0));
    // The home page's link to the book, as a click on it sends it.
    ASSERT_EQ(SendMessage(frame_->Handle(), WM_GOTO_PAGE, 0, 1), 1);
    ASSERT_TRUE(WaitForPage(1, 0));

    Trigger(ID_NEXT_PAGE);
    ASSERT_TRUE(WaitForPage(1, 1));
    EXPECT_EQ(PageBoxText(), QStringLiteral("Page 1"));
    // Chapter 1 begins with its heading.
    ASSERT_FALSE(Page()->Layout().Runs().empty());
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the run begins with this text.
    EXPECT_EQ(Page()->Layout().Runs().front().text.rfind("Chapter 1.", 0), 0u);

    Trigger(ID_NEXT_PAGE);
    ASSERT_TRUE(WaitForPage(1, 2));
    Trigger(ID_PREVIOUS_PAGE);
    ASSERT_TRUE(WaitForPage(1, 1));
    EXPECT_EQ(PageBoxText(), QStringLiteral("Page 1"));

    Trigger(ID_GO_TO_HOME_PAGE);
    ASSERT_TRUE(WaitForPage(0, 0));
    EXPECT_EQ(PageBoxText(), QStringLiteral("HomePage"));
    EXPECT_EQ(Session().currentBook.load(), 0);
    EXPECT_TRUE(boxes_.Shown().empty());
}

// Highlights that cannot be stored because the server has gone: closing
// asks, No keeps the window, Yes lets it close.
TEST_F(ReaderFrame, CloseAsksWhenTheHighlightsCannotBeStored) {
    // A second server over the same database, which this test can stop while the shared one keeps
    // running for the others.
    auto going = std::make_unique<ServerProcess>(database_.toStdString());
    Session().serverHost = Host(*going);
    ASSERT_EQ(ConnectThroughTheDialog(QString::fromStdString(Host(*going)), kUser, kPassword),
              QStringLiteral("CONNECTED"));
    ASSERT_TRUE(WaitForPage(0, 0));
    // Leaves the home page for a page of the book, where there is text to highlight.
    ASSERT_EQ(frame_->GoToPage(3, 1), 1);
    ASSERT_TRUE(WaitForPage(1, 3));
    frame_->show();
    ASSERT_TRUE(Page()->AddHighlightAt(10, 40));
    // Marks the highlights as unsaved, so that closing has something to store.
    Page()->SetHighlightsModified(true);
    // Stops the server only now, since the login and the page above needed it and the store
    // attempted on closing must fail.
    going.reset();

    // Queued beforehand, because the question is asked and answered inside close().
    boxes_.QueueAnswer(IDNO);
    EXPECT_FALSE(frame_->close());
    EXPECT_TRUE(frame_->isVisible());
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, LoadStringResource(IDS_NOTE_NOT_SAVED));

    boxes_.QueueAnswer(IDYES);
    EXPECT_TRUE(frame_->close());
    // The count covers both attempts: after No the highlights still wait to be stored, so the
    // second close asks again.
    EXPECT_EQ(boxes_.Shown().size(), 2u);
}

TEST_F(ReaderFrame, CloseWithNothingToStoreAsksNothing) {
    ASSERT_EQ(ConnectThroughTheDialog(QString::fromStdString(Host(*server_)), kUser, kPassword),
              QStringLiteral("CONNECTED"));
    ASSERT_TRUE(WaitForPage(0, 0));
    frame_->show();
    EXPECT_TRUE(frame_->close());
    // With the server up and no highlight added, the window closes without a question.
    EXPECT_TRUE(boxes_.Shown().empty());
}

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin as it is
    // constructed; offscreen lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // One application serves every test here and outlives their widgets, so the fixture holds none
    // of its own.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
