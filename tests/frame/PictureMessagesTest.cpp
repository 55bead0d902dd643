// The picture strip's messages in the main window's message pane: they stay
// while status tips pass over the window, and a page change takes back only
// what the strip (or a large view of its pictures) put there, never another
// pane's message nor the status bar's own.

#include "RecordingPanes.h"
#include "net/ServerRequestLayer.h"
#include "page/CHTMLTextDoc.h"
#include "platform/Messaging.h"
#include "res/StringTable.h"
#include "session/SessionState.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestApplication.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The frame with recording page and note panes, which keep whatever they
// said across a page change, and the real picture strip.
class PictureMessages : public ::testing::Test {
protected:
    PictureMessages() {
        SessionState& session = Session();
        session.serverHost = server_.HostAndPort();
        session.currentBook = 1;
        session.currentPage = 2;
        ScriptedReply noPictures;
        noPictures.body = "\r\n";
        server_.SetDefaultReply(noPictures);
        MainFramePanes panes = RecordingPanes(log_);
        panes.pictures = [](QWidget* parent) { return new CPictureView(parent); };
        frame_ = std::make_unique<CMainFrame>(document_, panes);
    }
    ~PictureMessages() override {
        frame_.reset();
        DisconnectFromServer();
    }

    QString Pane() const {
        auto* pane = frame_->findChild<QLabel*>(QStringLiteral("messagePane"));
        return pane != nullptr ? pane->text() : QString();
    }
    // The strip's page list failed: the strip says why.
    QString StripFails() {
        auto* request = new ServerRequest();
        request->failure = FailureStatus;
        request->replyStatus = 500;
        frame_->PicturePane()->WindowProc(WM_REQUEST_DONE, 0, reinterpret_cast<LPARAM>(request));
        return LoadStringResource(IDS_PICTURES_NOT_LOADED)
            .arg(LoadStringResource(IDS_REASON_STATUS).arg(500));
    }
    // The pointer passes over a toolbar button: its tip shows, then goes.
    void TipPassesOver() {
        frame_->CommandAction(ID_CONNECT_TO_LIBRARY)->showStatusText(frame_.get());
        ASSERT_EQ(frame_->statusBar()->currentMessage(),
                  StatusPromptOf(ID_CONNECT_TO_LIBRARY)); // the tip did show
        QStatusTipEvent gone{QString()};
        QCoreApplication::sendEvent(frame_.get(), &gone);
    }

    TestApplication<QApplication> application_;
    MessageBoxRecorder boxes_;
    LoopbackHttpServer server_;
    PaneLog log_;
    CHTMLTextDoc document_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(PictureMessages, AStripMessageSurvivesAStatusTipPassingOver) {
    const QString said = StripFails();
    EXPECT_EQ(Pane(), said);
    TipPassesOver();
    EXPECT_EQ(Pane(), said);
    EXPECT_TRUE(frame_->statusBar()->currentMessage().isEmpty());
}

TEST_F(PictureMessages, APageChangeTakesBackTheStripsMessagesButNotOthers) {
    ASSERT_EQ(ConnectToServer(), 0);
    // What the start-up login shows of a library holding it back.
    const QString login = LoadStringResource(IDS_TOO_MANY_ATTEMPTS_RETRY_IN).arg(30);
    frame_->statusBar()->showMessage(login);
    const QString pageSaid = QStringLiteral("The page pane's own message");
    Q_EMIT frame_->PageTextPane()->statusMessage(pageSaid);
    const QString stripSaid = StripFails();
    EXPECT_EQ(Pane(), stripSaid); // the later one shows
    EXPECT_EQ(frame_->statusBar()->currentMessage(), login);

    ASSERT_EQ(frame_->GoToPage(3, 1), 1);
    EXPECT_EQ(Pane(), pageSaid);
    EXPECT_EQ(frame_->statusBar()->currentMessage(), login);

    // A large view, a window of its own, says why through the frame.
    const QString viewSaid = QStringLiteral("The large view's message");
    SendMessage(frame_->Handle(), WM_PICTURE_MESSAGE, 0, reinterpret_cast<LPARAM>(&viewSaid));
    EXPECT_EQ(Pane(), viewSaid);
    ASSERT_EQ(frame_->GoToPage(4, 1), 1);
    EXPECT_EQ(Pane(), pageSaid);
    Q_EMIT frame_->PageTextPane()->statusMessage(QString());
    EXPECT_EQ(Pane(), LoadStringResource(IDS_IDLE_MESSAGE));
    EXPECT_EQ(frame_->statusBar()->currentMessage(), login);
}

} // namespace
