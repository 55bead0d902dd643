// A user name and password in every script, typed in the library dialog or
// given on the command line, through the real main window to a scripted
// server: percent-encoded UTF-8 to a server that labels its replies UTF-8;
// to an older one, once more in Windows-1252 after it refused the UTF-8.

#include "app/CLibraryDialog.h"
#include "app/CReaderApp.h"
#include "frame/CMainFrame.h"
#include "net/ServerRequestLayer.h"
#include "page/CHTMLTextDoc.h"
#include "session/SessionState.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ScriptSamples.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The charset in the reply's label is how the scripted server shows which kind it is.
constexpr const char* kUtf8Label = "text/plain; charset=utf-8";
constexpr const char* kWindows1252Label = "text/plain; charset=windows-1252";

ScriptedReply Labelled(int status, const char* label) {
    ScriptedReply reply;
    reply.status = status;
    reply.headers.emplace_back("Content-Type", label);
    return reply;
}

// A login field as the server decodes it: the blank travels as "+".
std::string WithPlus(std::string text) {
    // Only blanks change: "a b" becomes "a+b". The tests apply it to the expected text, since the
    // decoded argument still holds the "+".
    std::replace(text.begin(), text.end(), ' ', '+');
    return text;
}

// Keeps the login requests in the order they arrived and drops all others, so the tests can count
// attempts: index 0 is the first try, index 1 the repeat.
std::vector<RecordedRequest> Connects(const LoopbackHttpServer& server) {
    std::vector<RecordedRequest> connects;
    for (const RecordedRequest& request : server.Requests()) {
        if (request.target.find("?Connect?") != std::string::npos) {
            connects.push_back(request);
        }
    }
    return connects;
}

// Member order matters: widgets need the application object, and the frame refers to the document,
// so both are declared before the frame and destroyed after it.
class DialogLogin : public testing::TestWithParam<ScriptSample> {
protected:
    DialogLogin() {
        DisconnectFromServer();
        SessionState& session = Session();
        session.libraryList.clear();
        session.currentBook = 0;
        session.currentPage = -1;
    }
    ~DialogLogin() override {
        // Destroys the window before the connection is closed and before the document goes.
        frame_.reset();
        DisconnectFromServer();
    }

    // Fills in the dialog through its child widgets and returns the status text it ends with. The
    // widgets are found by object name, so renaming one in the dialog breaks this helper. The
    // sample serves as both user name and password.
    QString LogIn(LoopbackHttpServer& server) {
        CLibraryDialog dialog;
        const QString typed = QString::fromUtf8(GetParam().utf8);
        dialog.findChild<QComboBox*>(QStringLiteral("hostBox"))
            ->setEditText(QString::fromStdString(server.HostAndPort()));
        dialog.findChild<QLineEdit*>(QStringLiteral("userNameEdit"))->setText(typed);
        dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(typed);
        // With automatic closing off, the dialog stays open after a successful login.
        dialog.findChild<QCheckBox*>(QStringLiteral("autoCloseCheck"))->setChecked(false);
        // The click runs the connected slots before it returns, so the status read next already
        // holds the outcome.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("connectButton")),
                          Qt::LeftButton);
        return dialog.StatusText();
    }

    TestApplication<QApplication> application_;
    MessageBoxRecorder boxes_;
    CHTMLTextDoc document_;
    std::unique_ptr<CMainFrame> frame_ = std::make_unique<CMainFrame>(document_);
};

TEST_P(DialogLogin, ReachesAUtf8ServerAsUtf8) {
    LoopbackHttpServer server;
    // A default reply rather than a queued one, so that requests after the login are answered as
    // well.
    server.SetDefaultReply(Labelled(200, kUtf8Label));
    EXPECT_EQ(LogIn(server), QStringLiteral("CONNECTED"));
    const auto connects = Connects(server);
    // Exactly one attempt: a server that accepts the UTF-8 must not be asked again in another
    // encoding.
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(DecodedArgument(connects[0].target, "UserName"), WithPlus(GetParam().utf8));
    EXPECT_EQ(DecodedArgument(connects[0].target, "Password"), WithPlus(GetParam().utf8));
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_P(DialogLogin, ReachesAnOlderServerInWindows1252AfterItRefusedTheUtf8) {
    LoopbackHttpServer server;
    server.SetDefaultReply(Labelled(200, kWindows1252Label));
    ScriptedReply refused = Labelled(404, kWindows1252Label);
    // Ties the refusal to the login request. The repeated login then gets the default reply with
    // status 200.
    refused.forTarget = "?Connect?";
    server.QueueReply(refused);
    EXPECT_EQ(LogIn(server), QStringLiteral("CONNECTED"));
    const auto connects = Connects(server);
    // The same text arrives in two encodings. An "é", for example, is the bytes C3 A9 in the first
    // attempt and the single byte E9 in the second.
    ASSERT_EQ(connects.size(), 2u);
    EXPECT_EQ(DecodedArgument(connects[0].target, "UserName"), WithPlus(GetParam().utf8));
    EXPECT_EQ(DecodedArgument(connects[1].target, "UserName"), WithPlus(GetParam().windows1252));
    EXPECT_EQ(DecodedArgument(connects[1].target, "Password"), WithPlus(GetParam().windows1252));
    // The refused first attempt stays invisible to the user: no message box appears.
    EXPECT_TRUE(boxes_.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Scripts, DialogLogin, testing::ValuesIn(ScriptSamples()),
                         ScriptSampleName());

// --user and --password-file: the name from the command line, the password
// from the file, both UTF-8.
class CommandLineLogin : public testing::TestWithParam<ScriptSample> {
protected:
    CommandLineLogin() {
        QStandardPaths::setTestModeEnabled(true);
        DisconnectFromServer();
        Session().libraryList.clear();
        Session().currentPage = -1;
    }
    ~CommandLineLogin() override {
        // The reader is destroyed before the connection is closed and before the strings behind
        // argv_ go.
        application_.reset();
        DisconnectFromServer();
    }

    QTemporaryDir folder_;
    LoopbackHttpServer server_;
    MessageBoxRecorder boxes_;
    std::vector<std::string> arguments_;
    std::vector<char*> argv_;
    int argc_ = 0;
    std::unique_ptr<CReaderApp> application_;
};

TEST_P(CommandLineLogin, ReachesTheServerAsUtf8) {
    server_.SetDefaultReply(Labelled(200, kUtf8Label));
    const QString path = folder_.filePath(QStringLiteral("password"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The line feed ends the password and must not reach the server, so the expected text below
    // has none.
    file.write(QByteArray::fromStdString(GetParam().utf8 + "\n"));
    // The QFile is still in scope when the reader starts, so without this call the buffered text
    // might not be on disk yet.
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    arguments_ = {"ulkreader",     "--library",       server_.HostAndPort(), "--user",
                  GetParam().utf8, "--password-file", path.toStdString()};
    // The pointers are taken once arguments_ is complete, since changing the vector could move the
    // strings they point into.
    for (auto& argument : arguments_) {
        argv_.push_back(argument.data());
    }
    argv_.push_back(nullptr);
    argc_ = static_cast<int>(arguments_.size());
    application_ = std::make_unique<CReaderApp>(argc_, argv_.data());
    ASSERT_TRUE(application_->InitInstance());
    // The login is over when InitInstance returns, so the requests can be read without waiting.
    const auto connects = Connects(server_);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(DecodedArgument(connects[0].target, "UserName"), WithPlus(GetParam().utf8));
    EXPECT_EQ(DecodedArgument(connects[0].target, "Password"), WithPlus(GetParam().utf8));
    EXPECT_TRUE(Session().connected.load());
}

INSTANTIATE_TEST_SUITE_P(Scripts, CommandLineLogin, testing::ValuesIn(ScriptSamples()),
                         ScriptSampleName());

} // namespace
