// A login the library holds back after too many failed ones (429, with or
// without Retry-After), through the real main window: ConnectAndCheckUser
// and the library dialog name the wait the server asked for.

#include "app/CLibraryDialog.h"
#include "app/LibraryLogin.h"
#include "frame/CMainFrame.h"
#include "net/ServerRequestLayer.h"
#include "page/CHTMLTextDoc.h"
#include "session/SessionState.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

// One held-back reply and what must come of it. An empty retryAfter sends no header at all; an
// empty wait means that no number of seconds could be read from the reply.
struct BackOff {
    const char* name;
    std::optional<const char*> retryAfter; // the header's value, when sent
    std::optional<std::int32_t> wait;      // what ConnectAndCheckUser hands back
    const char* status;
};

void PrintTo(const BackOff& row, std::ostream* out) {
    *out << row.name;
}

// Each test gets its own loopback server with a single 429 reply queued, and a session that
// already points at it. The member order matters: server_ is ready before the constructor body
// asks for its address, and frame_ is built from document_.
class LoginBackOff : public ::testing::TestWithParam<BackOff> {
protected:
    LoginBackOff() {
        DisconnectFromServer();
        SessionState& session = Session();
        session.serverHost = server_.HostAndPort();
        session.userName = "anna";
        session.password = "wrong";
        session.libraryList.clear();
        session.currentBook = 0;
        session.currentPage = -1;
        ScriptedReply heldBack;
        heldBack.status = 429;
        if (GetParam().retryAfter) {
            heldBack.headers.emplace_back("Retry-After", *GetParam().retryAfter);
        }
        server_.QueueReply(heldBack);
    }
    ~LoginBackOff() override {
        // Destroys the frame before the disconnect; left to the member order, it would go only
        // after this body.
        frame_.reset();
        DisconnectFromServer();
    }

    TestApplication<QApplication> application_;
    MessageBoxRecorder boxes_;
    LoopbackHttpServer server_;
    CHTMLTextDoc document_;
    std::unique_ptr<CMainFrame> frame_ = std::make_unique<CMainFrame>(document_);
};

TEST_P(LoginBackOff, ConnectAndCheckUserHandsBackTheWait) {
    // No row expects 12345, so a wait left untouched fails the comparison below.
    std::optional<std::int32_t> wait = 12345; // overwritten either way
    EXPECT_EQ(ConnectAndCheckUser(&wait), LoginOutcome::TooManyAttempts);
    EXPECT_EQ(wait, GetParam().wait);
    // In the BeyondADay row the wait comes back as 999999999, yet the text says "later": the bound
    // is applied where the text is made, not where the header is read.
    EXPECT_EQ(LoginStatusText(LoginOutcome::TooManyAttempts, wait),
              QString::fromLatin1(GetParam().status));
    EXPECT_EQ(Session().currentPage.load(), -1); // no home page for a refused login
}

// The same replies, but through the dialog's own fields and button, so the wait has to travel from
// the main window's check back to the status text.
TEST_P(LoginBackOff, TheDialogShowsTheWait) {
    CLibraryDialog dialog;
    dialog.findChild<QComboBox*>(QStringLiteral("hostBox"))
        ->setEditText(QString::fromStdString(server_.HostAndPort()));
    dialog.findChild<QLineEdit*>(QStringLiteral("userNameEdit"))->setText(QStringLiteral("anna"));
    dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("wrong"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("connectButton")),
                      Qt::LeftButton);
    EXPECT_EQ(dialog.StatusText(), QString::fromLatin1(GetParam().status));
    // One request means that the refused login is neither tried again nor followed by a page
    // request. It also guards the index below.
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].target, "/ULKLibrary.dll?Connect?UserName=anna&Password=wrong");
    EXPECT_TRUE(boxes_.Shown().empty());
}

// The wording does not change for a single second, hence "1 seconds". A missing header and a date
// give the same empty wait and so the same text.
INSTANTIATE_TEST_SUITE_P(
    Replies, LoginBackOff,
    ::testing::Values(BackOff{"Seconds", "30", 30, "too many attempts; try again in 30 seconds"},
                      BackOff{"OneSecond", "1", 1, "too many attempts; try again in 1 seconds"},
                      BackOff{"WithoutRetryAfter", std::nullopt, std::nullopt,
                              "too many attempts; try again later"},
                      // Only whole seconds are read.
                      BackOff{"DateInsteadOfSeconds", "Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt,
                              "too many attempts; try again later"},
                      // No library means a wait of years: a hostile figure is not repeated.
                      BackOff{"BeyondADay", "999999999", 999999999,
                              "too many attempts; try again later"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
