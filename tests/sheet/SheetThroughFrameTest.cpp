// The book sheet as the main window opens it, with the real frame and a real
// library: connecting, going to a page, and the sheet's pages moving the
// frame while the sheet stays open.

#include "SheetTestLibrary.h"
#include "SheetTestSupport.h"
#include "app/LibraryLogin.h"
#include "net/ServerRequestLayer.h"
#include "page/CHTMLTextDoc.h"
#include "res/StringTable.h"
#include "session/SessionState.h"
#include "sheet/ContentsCache.h"
#include "tests/frame/RecordingPanes.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class SheetThroughFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library_ = new SheetTestLibrary(); }
    static void TearDownTestSuite() { delete library_; }

    void SetUp() override {
        ASSERT_TRUE(library_->IsRunning());
        library_->ConnectSession(0, -1);
        ASSERT_EQ(ConnectAndCheckUser(), LoginOutcome::Connected);
        ASSERT_EQ(frame_->GoToPage(1, SheetTestLibrary::kSheetBook), 1);
    }

    void TearDown() override {
        frame_.reset();
        DisconnectFromServer();
        Session().connected = false;
    }

    // Triggers the command, which opens the sheet modally; check runs once
    // the sheet's event loop does, and the sheet is closed after it.
    void WithSheetOf(unsigned commandId, const std::function<void(QDialog&)>& check) {
        QDialog* seen = nullptr;
        QTimer::singleShot(0, frame_.get(), [&] {
            seen = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(seen, nullptr);
            check(*seen);
            seen->reject();
        });
        frame_->CommandAction(commandId)->trigger();
        EXPECT_NE(seen, nullptr) << "no sheet was opened";
    }

    // Runs the event loop until the frame shows that page (a failure guard,
    // never a wait for something to happen by itself).
    static bool FrameReaches(int page) {
        return QTest::qWaitFor([page] { return Session().currentPage.load() == page; }, 10000);
    }

    static inline SheetTestLibrary* library_ = nullptr;
    MessageBoxRecorder boxes_;
    PaneLog log_;
    CHTMLTextDoc document_;
    std::unique_ptr<CMainFrame> frame_ =
        std::make_unique<CMainFrame>(document_, RecordingPanes(log_));
};

TEST_F(SheetThroughFrame, ContentsDoubleClickMovesTheFrameWithTheSheetOpen) {
    bool openWhenMoved = false;
    WithSheetOf(ID_VIEW_CONTENTS, [&](QDialog& sheet) {
        EXPECT_EQ(sheet.findChild<QTabWidget*>()->currentIndex(), 0);
        auto* tree = sheet.findChild<QTreeWidget*>(QStringLiteral("contentsTree"));
        QTreeWidgetItem* partTwo = tree->topLevelItem(1);
        ASSERT_NE(partTwo, nullptr);
        DoubleClick(tree->viewport(), tree->visualItemRect(partTwo).center());
        ASSERT_TRUE(FrameReaches(4));
        openWhenMoved = sheet.isVisible();
    });
    EXPECT_TRUE(openWhenMoved);
    EXPECT_EQ(Session().currentBook.load(), SheetTestLibrary::kSheetBook);
    ASSERT_FALSE(log_.Updates().empty());
    EXPECT_EQ(log_.Updates().back().hint, 4);
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(SheetThroughFrame, ANewConnectionEmptiesTheContentsCache) {
    WithSheetOf(ID_VIEW_CONTENTS, [](QDialog&) {});
    ASSERT_EQ(SharedContentsCache().Entries().size(), 7u);
    SharedContentsCache().Append({99, 0, 77, "Only in the cache"});

    ASSERT_EQ(ConnectAndCheckUser(), LoginOutcome::Connected);
    EXPECT_TRUE(SharedContentsCache().Entries().empty());
    ASSERT_EQ(frame_->GoToPage(1, SheetTestLibrary::kSheetBook), 1);
    int topLevel = 0;
    WithSheetOf(ID_VIEW_CONTENTS, [&](QDialog& sheet) {
        topLevel =
            sheet.findChild<QTreeWidget*>(QStringLiteral("contentsTree"))->topLevelItemCount();
    });
    EXPECT_EQ(topLevel, 2) << "read from the server again, without the cached extra";
}

// Each search starts from the page the frame shows, so pressing Next again
// after a find goes on from the page just found.
TEST_F(SheetThroughFrame, FindGoesOnFromThePageItFound) {
    WithSheetOf(ID_EDIT_FIND, [&](QDialog& sheet) {
        EXPECT_EQ(sheet.findChild<QTabWidget*>()->currentIndex(), 1);
        sheet.findChild<QLineEdit*>(QStringLiteral("findText"))->setText(QStringLiteral("keeper"));
        auto* next = sheet.findChild<QPushButton*>(QStringLiteral("nextButton"));
        next->click();
        ASSERT_TRUE(FrameReaches(2));
        next->click();
        ASSERT_TRUE(FrameReaches(6));
        next->click();
        ASSERT_TRUE(FrameReaches(2)) << "round from the end of the book";
        EXPECT_TRUE(sheet.isVisible());
    });
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(SheetThroughFrame, IndexDisplayMovesTheFrame) {
    WithSheetOf(ID_VIEW_INDEX, [&](QDialog& sheet) {
        sheet.findChild<QLineEdit*>(QStringLiteral("indexWord"))->setText(QStringLiteral("keeper"));
        sheet.findChild<QPushButton*>(QStringLiteral("findButton"))->click();
        auto* list = sheet.findChild<QTreeWidget*>(QStringLiteral("indexList"));
        ASSERT_EQ(list->topLevelItemCount(), 5);
        list->setCurrentItem(list->topLevelItem(2)); // keeper, Part Two, page 6
        sheet.findChild<QPushButton*>(QStringLiteral("displayButton"))->click();
        ASSERT_TRUE(FrameReaches(6));
    });
}

} // namespace
