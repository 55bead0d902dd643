// Notes and picture links through the real main frame, its panes and its
// routing, against the real library server.

#include "SampleLibraryTest.h"
#include "StripTestSupport.h"
#include "frame/CMainFrame.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "page/CHTMLTextDoc.h"
#include "pictures/CLargePictureDlg.h"
#include "pictures/CPictureView.h"
#include "pictures/CThumbnailWnd.h"
#include "platform/MainWindow.h"
#include "res/StringTable.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAction>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr std::int32_t kBook = 1;
constexpr std::int32_t kPage = 7;

class NotesThroughFrame : public SampleLibraryTest {
protected:
    // The note is put on the server before the page is opened, so that the picture comes with its
    // marker. The frame makes itself the main window, which the assertion confirms, because the
    // messages of pictures and panes are routed through it.
    void SetUp() override {
        SampleLibraryTest::SetUp();
        SetOnlyNote(kPage, 3, 2, "the lens");
        frame = std::make_unique<CMainFrame>(document);
        frame->resize(1000, 700);
        frame->show();
        ASSERT_EQ(MainWindow(), frame->Handle());
        GoTo(kPage, 3);
    }
    void TearDown() override {
        // The frame goes first, while the connection set up by the base and the document it was
        // built on still exist.
        frame.reset();
        SampleLibraryTest::TearDown();
    }

    void GoTo(std::int32_t page, std::size_t pictures) {
        ASSERT_EQ(frame->GoToPage(page, kBook), 1);
        // GoToPage() returns before the picture windows exist, so Picture() may be used only after
        // this wait.
        ASSERT_TRUE(RunUntil([&] { return Strip().Pictures().size() == pictures; }));
    }
    CPictureView& Strip() { return *frame->PicturePane(); }
    CNoteView& Notes() { return *frame->NotePane(); }
    CPictureWnd& Picture(int index) { return *Strip().Pictures().at(index - 1); }
    void ClickMarker(CPictureWnd& picture) {
        const PixelRect marker = picture.GetMarkerRect();
        QTest::mouseClick(&picture, Qt::LeftButton, {}, QPoint(marker.left + 4, marker.top + 4));
    }
    void Type(const QString& text) {
        Notes().NoteEdit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(Notes().NoteEdit(), text);
    }

    MessageBoxRecorder boxes;
    CHTMLTextDoc document;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(NotesThroughFrame, TheMarkerShowsTheNoteAndSaveStoresTheEdits) {
    ClickMarker(Picture(2));
    EXPECT_EQ(Notes().CurrentNote(), (NoteKey{kBook, kPage, 2}));
    EXPECT_EQ(Notes().NoteEdit()->toPlainText(), QStringLiteral("the lens"));
    EXPECT_TRUE(Picture(2).IsNoteShown());
    EXPECT_TRUE(frame->IsNotePaneShown());
    Type(QStringLiteral(" rings"));
    // Saves by the frame's own command and not by a message to the pane, so the command's routing
    // is covered as well.
    frame->CommandAction(ID_SAVE_NOTE)->trigger();
    EXPECT_EQ(StoredNote(kPage, 2), "the lens rings");
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(NotesThroughFrame, ANewNoteFromThePopupIsStoredWhenThePageTurns) {
    Picture(1).OnCommand(CPictureWnd::ID_PICTURE_NOTE);
    EXPECT_EQ(Notes().CurrentNote(), (NoteKey{kBook, kPage, 1}));
    Type(QStringLiteral("at night"));
    // Leaving the page stores the typed text; there is no save command in this test.
    GoTo(kPage + 1, 0);
    EXPECT_EQ(StoredNote(kPage, 1), "at night");
    EXPECT_EQ(Notes().CurrentNote().page, NO_NOTE);
}

TEST_F(NotesThroughFrame, APictureLinkSelectsThePictureAndOpensItsLargeView) {
    EXPECT_EQ(SendMessage(frame->Handle(), WM_SELECT_PICTURE, 3).value_or(-1), 1);
    // The cast relies on the strip filling itself with thumbnails, which are the windows that own
    // a large view.
    auto& third = static_cast<CThumbnailWnd&>(Picture(3));
    EXPECT_TRUE(third.IsSelected());
    ASSERT_NE(third.LargeDialog(), nullptr);
    // The dialog belongs to the frame and not to the thumbnail.
    EXPECT_EQ(third.LargeDialog()->parentWidget(), frame.get());
    // The page has three pictures, so a link to a fourth is answered with 0.
    EXPECT_EQ(SendMessage(frame->Handle(), WM_SELECT_PICTURE, 4).value_or(-1), 0);
}

} // namespace
