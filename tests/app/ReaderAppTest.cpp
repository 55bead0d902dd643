/*
 * Starts the whole reader application in the test process and checks what its command line, a
 * dropped file and repeated openings lead to. Each test calls Start, which builds an argument
 * list, creates the application and runs InitInstance. The results are then read from the main
 * frame, the document, the recent files and the shared session. SetUp resets the session's hosts
 * first, because the session outlives each application object.
 */
#include "app/CReaderApp.h"
#include "frame/CMainFrame.h"
#include "page/CHTMLTextDoc.h"
#include "session/SessionState.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Starts the application with the given arguments; each test gets its own
// application object, settings and data folder (test mode).
class ReaderAppStart : public ::testing::Test {
protected:
    // Qt keeps referring to argc and argv for as long as the application lives, so both are
    // members and not locals. argv_ points into the strings of arguments_, which must not change
    // after this loop.
    bool Start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "ulkreader");
        arguments_ = std::move(arguments);
        argv_.clear();
        for (auto& argument : arguments_) {
            argv_.push_back(argument.data());
        }
        // argv ends with a null pointer that argc does not count: for "--library" and a host,
        // argc_ is 3 and argv_ holds four pointers.
        argv_.push_back(nullptr);
        argc_ = static_cast<int>(arguments_.size());
        application_ = std::make_unique<CReaderApp>(argc_, argv_.data());
        return application_->InitInstance();
    }

    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        Session().libraryList.clear();
        Session().serverHost = "localhost";
    }

    MessageBoxRecorder boxes_;
    std::vector<std::string> arguments_;
    std::vector<char*> argv_;
    int argc_ = 0;
    // Declared last so that it is destroyed first, while the argument storage and the message box
    // recorder still exist.
    std::unique_ptr<CReaderApp> application_;
};

// Creates an empty file, which is enough for the tests that open one, and returns its full path.
QString WriteFile(const QTemporaryDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

} // namespace

TEST_F(ReaderAppStart, WithoutArgumentsOpensAnEmptyMaximisedFrame) {
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = application_->MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("ULK Reader"));
    EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(frame->acceptDrops());
    EXPECT_TRUE(application_->Document()->PathName().isEmpty());
    EXPECT_EQ(Session().currentPage.load(), -1);
    EXPECT_FALSE(Session().connected.load());
    EXPECT_EQ(QCoreApplication::organizationName(),
              QStringLiteral("Local AppWizard-Generated Applications"));
}

TEST_F(ReaderAppStart, LibraryOptionPreselectsTheHost) {
    ASSERT_TRUE(Start({"--library", "localhost:8123"}));
    EXPECT_EQ(Session().serverHost, "localhost:8123");
    // The given host is the whole list: the "localhost" from SetUp is replaced, not kept beside
    // it.
    EXPECT_EQ(Session().libraryList, std::vector<std::string>{"localhost:8123"});
}

TEST_F(ReaderAppStart, FileOnCommandLineIsOpenedAsTheDocument) {
    QTemporaryDir folder;
    const QString path = WriteFile(folder, QStringLiteral("my book.ulk"));
    ASSERT_TRUE(Start({path.toStdString()}));
    EXPECT_EQ(application_->Document()->PathName(), path);
    EXPECT_EQ(application_->MainFrame()->windowTitle(), QStringLiteral("my book.ulk - ULK Reader"));
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // instead of crashing.
    EXPECT_EQ(application_->RecentFiles().Files().value(0), path);
}

TEST_F(ReaderAppStart, FileThatCannotBeOpenedFailsStartUpWithAMessage) {
    QTemporaryDir folder;
    EXPECT_FALSE(Start({folder.filePath(QStringLiteral("missing.ulk")).toStdString()}));
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_TRUE(boxes_.Shown()[0].text.contains(QStringLiteral("missing.ulk")));
}

TEST_F(ReaderAppStart, DroppedFileOpensLikeACommandLineFile) {
    ASSERT_TRUE(Start({}));
    QTemporaryDir folder;
    const QString path = WriteFile(folder, QStringLiteral("dropped.ulk"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // The event only points to data, which therefore has to outlive it.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window: the drag manager of a real desktop is not here.
    static_cast<QObject*>(application_->MainFrame())->event(&drop);
    EXPECT_EQ(application_->Document()->PathName(), path);
    EXPECT_EQ(application_->MainFrame()->windowTitle(), QStringLiteral("dropped.ulk - ULK Reader"));
}

// opened is kept newest first, so after b1 to b5 its first four are b5, b4, b3 and b2, and b1 has
// dropped out. The comparison covers the order as well as the names.
TEST_F(ReaderAppStart, RecentFileListKeepsFourNewestFirst) {
    ASSERT_TRUE(Start({}));
    QTemporaryDir folder;
    QStringList opened;
    for (int index = 1; index <= 5; ++index) {
        opened.prepend(WriteFile(folder, QStringLiteral("b%1.ulk").arg(index)));
        ASSERT_TRUE(application_->OpenDocumentFile(opened.front()));
    }
    EXPECT_EQ(application_->RecentFiles().Files(), opened.mid(0, 4));
}
