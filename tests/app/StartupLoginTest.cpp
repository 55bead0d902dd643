// A login named on the command line: the reader connects once its window is
// shown, with the password read from a file, and opens the home page or the
// page asked for.

#include "app/CReaderApp.h"
#include "frame/CMainFrame.h"
#include "net/ServerRequestLayer.h"
#include "session/SessionState.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QComboBox>
#include <QFile>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test runs the whole start-up against its own local server and password folder. The session
// is shared by the process, so the constructor clears what an earlier test may have left.
class StartupLogin : public ::testing::Test {
protected:
    StartupLogin() {
        // Test mode moves the standard paths to a test location, away from the user's own
        // settings.
        QStandardPaths::setTestModeEnabled(true);
        DisconnectFromServer();
        SessionState& session = Session();
        session.libraryList.clear();
        session.currentBook = 0;
        // Page 0 is the home page, so -1 lets a test tell "no page opened" from "home page
        // opened".
        session.currentPage = -1;
        session.userName.clear();
        session.password.clear();
    }
    ~StartupLogin() override {
        // The reader goes first, while the server and the argument strings it was started with
        // still exist.
        application_.reset();
        DisconnectFromServer();
    }

    // Call it once per test, because argv_ is only appended to. The pointers are taken after the
    // move: they point into the strings of arguments_, which must not grow or change afterwards.
    bool Start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "ulkreader");
        arguments_ = std::move(arguments);
        for (auto& argument : arguments_) {
            argv_.push_back(argument.data());
        }
        // A C argument vector ends with a null pointer, which argc_ does not count.
        argv_.push_back(nullptr);
        argc_ = static_cast<int>(arguments_.size());
        application_ = std::make_unique<CReaderApp>(argc_, argv_.data());
        return application_->InitInstance();
    }

    // The file is flushed and closed when the QFile goes out of scope, so the contents are on disk
    // before Start runs. A second call in the same test overwrites the first file.
    std::string PasswordFile(const QByteArray& contents) {
        const QString path = folder_.filePath(QStringLiteral("password"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path.toStdString();
    }

    QTemporaryDir folder_;
    LoopbackHttpServer server_;
    MessageBoxRecorder boxes_;
    std::vector<std::string> arguments_;
    std::vector<char*> argv_;
    int argc_ = 0;
    std::unique_ptr<CReaderApp> application_;
};

} // namespace

TEST_F(StartupLogin, ConnectsWithThePasswordFromTheFileAndOpensTheHomePage) {
    // The line end in the file is not part of the password, and each blank travels as "+".
    ASSERT_TRUE(Start({"--library", server_.HostAndPort(), "--user", "anna maria",
                       "--password-file", PasswordFile("open sesame\n")}));
    ASSERT_TRUE(server_.WaitForRequests(1));
    const std::string connect = server_.Requests()[0].target;
    EXPECT_EQ(connect, "/ULKLibrary.dll?Connect?UserName=anna+maria&Password=open+sesame");
    EXPECT_TRUE(Session().connected.load());
    EXPECT_EQ(Session().currentPage.load(), 0);
    EXPECT_EQ(application_->MainFrame()->PageBox()->currentText(), QStringLiteral("HomePage"));
}

TEST_F(StartupLogin, OpensThePageAskedForInsteadOfTheHomePage) {
    // Both characters of a Windows line end are dropped: "x\r\n" gives the password "x".
    ASSERT_TRUE(Start({"--library", server_.HostAndPort(), "--user", "anna", "--password-file",
                       PasswordFile("x\r\n"), "--page", "7", "--book", "1"}));
    EXPECT_EQ(Session().currentPage.load(), 7);
    EXPECT_EQ(Session().currentBook.load(), 1);
    EXPECT_EQ(Session().password, "x");
}

TEST_F(StartupLogin, ARefusedLoginLeavesTheReaderOpenAndSaysWhy) {
    ScriptedReply refused;
    refused.status = 404;
    // Queued before Start, because the login happens inside InitInstance.
    server_.QueueReply(refused);
    ASSERT_TRUE(Start({"--library", server_.HostAndPort(), "--user", "anna", "--password-file",
                       PasswordFile("wrong")}));
    // Still the fixture's value, so no page was opened, although start-up itself succeeded.
    EXPECT_EQ(Session().currentPage.load(), -1);
    EXPECT_EQ(application_->MainFrame()->statusBar()->currentMessage(),
              QStringLiteral("ERROR: INVALID USER OR PASSWORD"));
}

// The library's back-off after failed logins: the status bar names the wait.
TEST_F(StartupLogin, ALoginHeldBackSaysWhenToTryAgain) {
    ScriptedReply heldBack;
    heldBack.status = 429;
    // The number in this header is the one the status bar message repeats.
    heldBack.headers.emplace_back("Retry-After", "30");
    server_.QueueReply(heldBack);
    ASSERT_TRUE(Start({"--library", server_.HostAndPort(), "--user", "anna", "--password-file",
                       PasswordFile("wrong")}));
    EXPECT_EQ(Session().currentPage.load(), -1);
    EXPECT_EQ(application_->MainFrame()->statusBar()->currentMessage(),
              QStringLiteral("too many attempts; try again in 30 seconds"));
}

// "&" separates the fields of the Connect request, so this name would read as a second field,
// admin=1. The reader starts but stays unconnected.
TEST_F(StartupLogin, AForbiddenCharacterSendsNothing) {
    ASSERT_TRUE(Start({"--library", server_.HostAndPort(), "--user", "anna&admin=1",
                       "--password-file", PasswordFile("x")}));
    EXPECT_FALSE(Session().connected.load());
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(StartupLogin, AMissingPasswordFileFailsStartUp) {
    // Unlike a refused login, an unreadable password file makes InitInstance return false, before
    // anything is sent.
    EXPECT_FALSE(Start({"--library", server_.HostAndPort(), "--user", "anna", "--password-file",
                        folder_.filePath(QStringLiteral("none")).toStdString()}));
    EXPECT_TRUE(server_.Requests().empty());
}
