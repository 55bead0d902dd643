// Notes from a picture's marker and popup menu through the strip and the
// main window's routing to the note pane, stored on the real library server.

#include "SampleLibraryTest.h"
#include "StripTestSupport.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "pictures/CPictureView.h"
#include "pictures/CPictureWnd.h"
#include "platform/MainWindow.h"
#include "res/StringTable.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kBook = 1;
constexpr std::int32_t kPage = 7; // three bitmap pictures

class NotesEndToEnd : public SampleLibraryTest {
protected:
    // The base comes first, since the note is stored through the server. The former main window is
    // kept for TearDown(), because SetMainWindow() changes a setting that outlives the fixture.
    void SetUp() override {
        SampleLibraryTest::SetUp();
        // Picture 3 has a note; the others start without one.
        SetOnlyNote(kPage, 3, 3, "third's note");
        previousMainWindow = MainWindow();
        SetMainWindow(frame.Handle());
        notes.resize(300, 120);
        notes.show();
        notes.OnInitialUpdate();
        strip.resize(210, 800);
        strip.show();
        ChangePage(kPage, 3);
    }
    void TearDown() override {
        SetMainWindow(previousMainWindow);
        SampleLibraryTest::TearDown();
    }

    // Both panes hear of the page change, in the frame's order.
    void ChangePage(std::int32_t page, std::size_t windows) {
        Session().currentBook = kBook;
        Session().currentPage = page;
        notes.OnUpdate(nullptr, page, kBook);
        strip.OnUpdate(nullptr, page, kBook);
        // The picture windows appear some time after the update, so the event loop has to run
        // until the expected number is there. A count of 0 stands for a page without pictures.
        ASSERT_TRUE(RunUntil([&] { return strip.Pictures().size() == windows; }));
    }
    // Pictures are numbered from 1, as in the note keys, while the strip's list starts at 0.
    CPictureWnd& Picture(int index) { return *strip.Pictures().at(index - 1); }
    void ClickMarker(CPictureWnd& picture) {
        const PixelRect marker = picture.GetMarkerRect();
        QTest::mouseClick(&picture, Qt::LeftButton, {}, QPoint(marker.left + 4, marker.top + 4));
    }
    void Type(const QString& text) {
        notes.NoteEdit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(notes.NoteEdit(), text);
    }
    // The -1 stands for a message that got no answer, which keeps that case apart from an answer
    // of 0.
    LRESULT Save() { return SendMessage(notes.Handle(), WM_SAVE_CHANGES).value_or(-1); }

    MessageBoxRecorder boxes;
    CNoteView notes;
    // Holds a reference to notes, so it must be declared after it.
    FrameStandIn frame{notes};
    CPictureView strip;
    WindowHandle previousMainWindow;
};

TEST_F(NotesEndToEnd, ANoteAddedFromThePopupIsStoredOnSave) {
    CPictureWnd& first = Picture(1);
    // The command deletes a note where there is one, so the picture has to start without one for
    // this to be an addition.
    ASSERT_FALSE(first.HasNote());
    first.OnCommand(CPictureWnd::ID_PICTURE_NOTE); // "&Add note"
    EXPECT_TRUE(first.HasNote());
    EXPECT_TRUE(first.IsNoteShown());
    EXPECT_EQ(strip.CurrentPicture(), &first);
    EXPECT_EQ(notes.CurrentNote(), (NoteKey{kBook, kPage, 1}));
    Type(QStringLiteral("Two beams, fifteen seconds"));
    EXPECT_EQ(Save(), 1);
    EXPECT_EQ(StoredNote(kPage, 1), "Two beams, fifteen seconds");
}

TEST_F(NotesEndToEnd, ClickingAnotherMarkerStoresTheFirstAndShowsTheSecond) {
    CPictureWnd& first = Picture(1);
    CPictureWnd& third = Picture(3);
    ASSERT_TRUE(third.HasNote());
    first.OnCommand(CPictureWnd::ID_PICTURE_NOTE);
    Type(QStringLiteral("first's note"));
    // No save is sent: moving to another note is what stores the typed text. The store has to
    // succeed before the pane takes up the second note.
    ClickMarker(third);
    EXPECT_EQ(StoredNote(kPage, 1), "first's note");
    EXPECT_EQ(notes.NoteEdit()->toPlainText(), QStringLiteral("third's note"));
    EXPECT_EQ(notes.CurrentNote(), (NoteKey{kBook, kPage, 3}));
    EXPECT_EQ(strip.CurrentPicture(), &third);
    EXPECT_TRUE(third.IsNoteShown());
    EXPECT_FALSE(first.IsNoteShown());
    EXPECT_FALSE(third.IsSelected());
}

TEST_F(NotesEndToEnd, SavingAnEmptiedNoteDeletesItOnTheServer) {
    ClickMarker(Picture(3));
    notes.NoteEdit()->selectAll();
    QTest::keyClick(notes.NoteEdit(), Qt::Key_Delete);
    EXPECT_EQ(Save(), 1);
    EXPECT_EQ(StoredNote(kPage, 3), "");
    // With its note gone the pane has nothing to edit: it locks the text field and gives up the
    // note's key.
    EXPECT_TRUE(notes.NoteEdit()->isReadOnly());
    EXPECT_EQ(notes.CurrentNote().page, NO_NOTE);
}

TEST_F(NotesEndToEnd, DeletingFromThePopupRemovesTheMarker) {
    CPictureWnd& third = Picture(3);
    ClickMarker(third);
    third.OnCommand(CPictureWnd::ID_PICTURE_NOTE); // "&Delete note"
    EXPECT_FALSE(third.HasNote());
    EXPECT_EQ(strip.CurrentPicture(), nullptr);
    EXPECT_EQ(StoredNote(kPage, 3), "");
    EXPECT_EQ(notes.CurrentNote().page, NO_NOTE);
}

TEST_F(NotesEndToEnd, WhenTheServerFailsNoKeepsTheTypedText) {
    CPictureWnd& first = Picture(1);
    CPictureWnd& third = Picture(3);
    first.OnCommand(CPictureWnd::ID_PICTURE_NOTE);
    Type(QStringLiteral("kept"));
    // The order matters. The connection goes after the typing, so that there is unsaved text, and
    // the answer is queued before the click, which brings up the question while it is handled.
    DisconnectFromServer(); // every store fails from here
    boxes.QueueAnswer(IDNO);
    ClickMarker(third);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, LoadStringResource(IDS_NOTE_NOT_SAVED));
    EXPECT_EQ(notes.NoteEdit()->toPlainText(), QStringLiteral("kept"));
    EXPECT_EQ(notes.CurrentNote(), (NoteKey{kBook, kPage, 1}));
    // Answering No cancels the whole move: pane and strip stay with the first note and the clicked
    // picture does not open its own. After reconnecting, the same text can still be stored.
    EXPECT_EQ(strip.CurrentPicture(), &first);
    EXPECT_FALSE(third.IsNoteShown());
    ASSERT_EQ(ConnectToServer(), 0);
    EXPECT_EQ(Save(), 1);
    EXPECT_EQ(StoredNote(kPage, 1), "kept");
}

TEST_F(NotesEndToEnd, ATypedNoteSurvivesAPageTurn) {
    ClickMarker(Picture(3));
    Type(QStringLiteral(" and more"));
    // The page after has no pictures. The edit is stored on the way without a question, since the
    // server can be reached.
    ChangePage(kPage + 1, 0);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(StoredNote(kPage, 3), "third's note and more");
    EXPECT_EQ(notes.CurrentNote().page, NO_NOTE);
}

// The user turns the page while the clicked picture waits for the answer
// to 61207: the strip lets go of the picture, which goes once its click is
// over, and nothing of the old page is left in the strip.
TEST_F(NotesEndToEnd, APageChangeWhileAPictureWaitsForTheUserLeavesNothingBehind) {
    Picture(1).OnCommand(CPictureWnd::ID_PICTURE_NOTE);
    Type(QStringLiteral("kept"));
    DisconnectFromServer(); // the store fails and the question comes
    // Becomes null when the window is deleted, which lets the test see the end of a picture it
    // does not own.
    const QPointer<CPictureWnd> third(&Picture(3));
    // Runs inside the click on the third picture, so ClearPictures() is called while that
    // picture's own handler is still active. Deleting the window at once would leave the handler
    // working on a dead object.
    const MessageBoxAnswerer recorder = SetMessageBoxAnswerer([this](const MessageBoxRequest&) {
        Session().currentPage = kPage + 1;
        strip.ClearPictures();
        return IDNO;
    });
    ClickMarker(*third);
    SetMessageBoxAnswerer(recorder);
    EXPECT_TRUE(strip.Pictures().empty());
    EXPECT_EQ(strip.CurrentPicture(), nullptr);
    // The deletion waits for the event loop, so it cannot be expected right after the click.
    ASSERT_TRUE(RunUntil([&] { return third.isNull(); }));
    // The answer No keeps the unsaved note in the pane, although the session is already on the
    // next page.
    EXPECT_EQ(notes.CurrentNote(), (NoteKey{kBook, kPage, 1}));
}

} // namespace
