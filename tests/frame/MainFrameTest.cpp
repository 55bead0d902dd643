// The main window: panes and their proportions, the note pane's hiding,
// commands, menu and toolbar, accelerators, message routing, the close check.

#include "RecordingPanes.h"
#include "net/ServerRequestLayer.h"
#include "page/CHTMLTextDoc.h"
#include "platform/MainWindow.h"
#include "platform/Messaging.h"
#include "res/StringTable.h"
#include "session/SessionState.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestApplication.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

// The session is shared by all tests in the process. This resets only the fields that the tests
// here depend on; it does not close a connection, so a test that opens one has to do that itself.
// Page -1 means that no page is open.
void ResetSession() {
    SessionState& session = Session();
    session.connected = false;
    session.currentBook = 0;
    session.currentPage = -1;
}

// The frame is built on recording panes, which note the messages they receive in log_ and give the
// answers set there. A test sets the answers, drives the frame, then reads the log. The
// application object comes first because widgets need it; the log and the document come before the
// frame because the frame is built from them and must be destroyed before them.
class MainFrameTest : public ::testing::Test {
protected:
    // The body runs after the member initialisers, so the frame already exists when the session is
    // reset.
    MainFrameTest() { ResetSession(); }
    ~MainFrameTest() override { ResetSession(); }

    // Shown maximised, with the posted proportions applied.
    void Show() {
        frame_->showMaximized();
        // ASSERT_TRUE returns from the function it stands in, which is why this helper returns
        // void.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        // The frame posts its pane proportions instead of setting them while it is being shown.
        // Without this call, the tests would measure the splitters before the proportions are
        // applied.
        QCoreApplication::processEvents();
    }

    // Runs a command as a click on its menu item or button would. QAction ignores a trigger while
    // it is disabled, so this suits enabled commands only.
    void Trigger(unsigned commandId) {
        QAction* action = frame_->CommandAction(commandId);
        ASSERT_NE(action, nullptr) << commandId;
        action->trigger();
    }

    // The note pane is the second entry of the inner splitter. A height of 0 means hidden or
    // collapsed, and value() also gives 0 if the entry does not exist.
    int NoteRowHeight() const { return frame_->InnerSplitter()->sizes().value(1); }

    TestApplication<QApplication> application_;
    MessageBoxRecorder boxes_;
    PaneLog log_;
    CHTMLTextDoc document_;
    std::unique_ptr<CMainFrame> frame_ =
        std::make_unique<CMainFrame>(document_, RecordingPanes(log_));
};

} // namespace

TEST_F(MainFrameTest, IsTheMainWindowAndHoldsThePanesInTheDocumentsOrder) {
    EXPECT_EQ(MainWindow(), frame_->Handle());
    const auto& views = document_.Views();
    ASSERT_EQ(views.size(), 3u);
    // The document lists its views by their DocumentView base, so each pane is converted to that
    // type before the pointers are compared.
    EXPECT_EQ(views[0], static_cast<DocumentView*>(frame_->PageTextPane()));
    EXPECT_EQ(views[1], static_cast<DocumentView*>(frame_->NotePane()));
    EXPECT_EQ(views[2], static_cast<DocumentView*>(frame_->PicturePane()));
    EXPECT_EQ(frame_->InnerSplitter()->widget(0), frame_->PageTextPane());
    EXPECT_EQ(frame_->InnerSplitter()->widget(1), frame_->NotePane());
    EXPECT_EQ(frame_->OuterSplitter()->widget(0), frame_->InnerSplitter());
    EXPECT_EQ(frame_->OuterSplitter()->widget(1), frame_->PicturePane());

    // Destroying the frame has to undo both registrations: the main window handle becomes empty
    // and the document loses its three views. The unique_ptr is then null, so the fixture has
    // nothing left to destroy.
    frame_.reset();
    EXPECT_FALSE(MainWindow());
    EXPECT_TRUE(document_.Views().empty());
}

TEST_F(MainFrameTest, ShownMaximisedThePagePaneGetsEightyFivePercent) {
    Show();
    const QRect client = frame_->ClientRect();
    // The product is cut to a whole number, not rounded: a client width of 801 gives 680.85 and so
    // 680 pixels. The other pane gets what is left beside the splitter bar, so the test only asks
    // that it is more than 0.
    EXPECT_EQ(frame_->OuterSplitter()->sizes().value(0), static_cast<int>(client.width() * 0.85));
    EXPECT_EQ(frame_->InnerSplitter()->sizes().value(0), static_cast<int>(client.height() * 0.85));
    EXPECT_GT(NoteRowHeight(), 0);
    EXPECT_GT(frame_->OuterSplitter()->sizes().value(1), 0);
}

TEST_F(MainFrameTest, NotesCommandHidesAndShowsThePaneAtItsHeight) {
    Show();
    QAction* notes = frame_->CommandAction(ID_VIEW_NOTES);
    // Read before hiding, because the row's own size is 0 afterwards.
    const int shownHeight = NoteRowHeight();
    ASSERT_GT(shownHeight, 0);
    EXPECT_TRUE(notes->isChecked());

    Trigger(ID_VIEW_NOTES);
    EXPECT_EQ(NoteRowHeight(), 0);
    EXPECT_FALSE(frame_->IsNotePaneShown());
    EXPECT_FALSE(notes->isChecked());
    // Hiding stores the height the row had. The second trigger restores it from there, as the
    // splitter no longer knows it.
    EXPECT_EQ(frame_->NoteHeight(), shownHeight);

    Trigger(ID_VIEW_NOTES);
    EXPECT_EQ(NoteRowHeight(), shownHeight);
    EXPECT_TRUE(notes->isChecked());
}

TEST_F(MainFrameTest, ShowingAShownNotePaneChangesNothing) {
    Show();
    const QList<int> before = frame_->InnerSplitter()->sizes();
    frame_->ShowNotePane(true);
    EXPECT_EQ(frame_->InnerSplitter()->sizes(), before);
    // The remembered height is still the initial 50, whatever height the row has on screen:
    // showing a pane that is already shown neither resizes it nor records its size.
    EXPECT_EQ(frame_->NoteHeight(), 50);
}

// A row the user collapsed with the bar comes back at the remembered
// height: 50 before the command ever hid it, then the height it had.
TEST_F(MainFrameTest, NoteRowCollapsedByTheBarComesBackAtTheRememberedHeight) {
    Show();
    QSplitter* inner = frame_->InnerSplitter();
    // The sizes set below add up to this total, so the splitter has no reason to scale them.
    const int total = inner->sizes().value(0) + inner->sizes().value(1);
    // Setting the sizes directly stands in for dragging the bar. It bypasses ShowNotePane, so no
    // height is remembered and the row comes back at 50.
    inner->setSizes({total, 0});
    ASSERT_FALSE(frame_->IsNotePaneShown());
    frame_->ShowNotePane(true);
    EXPECT_EQ(NoteRowHeight(), 50);

    // With a total of 600, for example, this gives 480 and 120. Hiding the pane through the frame
    // then stores the 120.
    inner->setSizes({total - 120, 120});
    frame_->ShowNotePane(false);
    // Collapsing the row once more must not overwrite the stored 120 with 0.
    inner->setSizes({total, 0});
    frame_->ShowNotePane(true);
    EXPECT_EQ(NoteRowHeight(), 120);
}

// A message to the frame, with the state of the note pane before it is sent and the state expected
// afterwards.
struct NoteRoute {
    const char* name;
    UINT message;
    bool paneShownBefore;
    bool paneShownAfter;
};

// MainFrameTest is already a gtest Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class NoteMessages : public MainFrameTest, public ::testing::WithParamInterface<NoteRoute> {};

// The frame names the note from the current book and page and the
// picture's index, shows or hides the pane first, and answers as the pane did.
TEST_P(NoteMessages, ReachTheNotePaneWithTheCurrentPagesKey) {
    const NoteRoute& row = GetParam();
    Show();
    // Taken while the pane is visible, since the next line may hide it.
    const int shownHeight = NoteRowHeight();
    frame_->ShowNotePane(row.paneShownBefore);
    // Together with the picture index 2 in lParam, these values must give the note key {4, 17, 2}.
    Session().currentBook = 4;
    Session().currentPage = 17;
    // Sends the message twice with different answers, so that a fixed return value in the frame
    // cannot pass. The second round also finds the pane already in its final state and must leave
    // it there.
    for (const LRESULT answer : {LRESULT{1}, LRESULT{0}}) {
        log_.noteAnswer = answer;
        // 0xBEEF is a marker: the frame has to put its own wParam in its place before it passes
        // the message on, while lParam arrives unchanged.
        EXPECT_EQ(SendMessage(frame_->Handle(), row.message, 0xBEEF, 2), answer);
    }
    EXPECT_EQ(NoteRowHeight(), row.paneShownAfter ? shownHeight : 0);
    const auto sent = log_.Messages(row.message);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].pane, QStringLiteral("note"));
    EXPECT_EQ(sent[0].lParam, 2);
    EXPECT_NE(sent[0].wParam, WPARAM{0xBEEF});
    EXPECT_EQ(log_.lastNoteKey, (NoteKey{4, 17, 2}));
}

// Show and New start with a hidden pane and Delete with a visible one, so every row demands a
// change.
INSTANTIATE_TEST_SUITE_P(
    Messages, NoteMessages,
    ::testing::Values(NoteRoute{"ShowBringsThePaneBack", WM_SHOW_NOTE, false, true},
                      NoteRoute{"NewBringsThePaneBack", WM_NEW_NOTE, false, true},
                      NoteRoute{"DeleteHidesThePane", WM_DELETE_NOTE, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the note messages, this one keeps its wParam. Two indexes and two answers show that both
// directions are passed through.
TEST_F(MainFrameTest, SelectPictureGoesUnchangedToThePictureStrip) {
    log_.pictureAnswer = 1;
    EXPECT_EQ(SendMessage(frame_->Handle(), WM_SELECT_PICTURE, 3, 0), 1);
    log_.pictureAnswer = 0;
    EXPECT_EQ(SendMessage(frame_->Handle(), WM_SELECT_PICTURE, 9, 0), 0);
    const auto sent = log_.Messages(WM_SELECT_PICTURE);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].pane, QStringLiteral("pictures"));
    EXPECT_EQ(sent[0].wParam, 3u);
    EXPECT_EQ(sent[1].wParam, 9u);
}

// Parameter rows print as their names.
template <typename Row>
requires requires(const Row& row) {
    row.name;
}
// gtest finds this function by argument-dependent lookup, so it has to stay in the namespace of
// the row types. The constraint limits it to types with a name member; other types keep gtest's
// own printing.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// --- Commands ---

struct CommandState {
    const char* name;
    unsigned commandId;
    bool enabled;
};

class CommandStates : public MainFrameTest, public ::testing::WithParamInterface<CommandState> {};

// Checks the state straight after construction: the frame is never shown and nothing is selected,
// so the highlight command is still disabled.
TEST_P(CommandStates, CommandsWithoutAHandlerAreDisabled) {
    QAction* action = frame_->CommandAction(GetParam().commandId);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->isEnabled(), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandStates,
    ::testing::Values(
        CommandState{"Undo", ID_EDIT_UNDO, false}, CommandState{"Cut", ID_EDIT_CUT, false},
        CommandState{"Copy", ID_EDIT_COPY, false}, CommandState{"Paste", ID_EDIT_PASTE, false},
        CommandState{"HelpTopics", ID_HELP_FINDER, false},
        CommandState{"HighlightWithoutSelection", ID_HIGHLIGHT_TEXT, false},
        CommandState{"Print", ID_FILE_PRINT, true},
        CommandState{"Connect", ID_CONNECT_TO_LIBRARY, true},
        CommandState{"Home", ID_GO_TO_HOME_PAGE, true},
        CommandState{"Previous", ID_PREVIOUS_PAGE, true}, CommandState{"Next", ID_NEXT_PAGE, true},
        CommandState{"Save", ID_SAVE_NOTE, true}, CommandState{"Notes", ID_VIEW_NOTES, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer of 1 from a pane means that nothing is left unsaved, 0 that changes could not be
// stored.
struct SaveCase {
    const char* name;
    LRESULT pageTextAnswer;
    LRESULT noteAnswer;
    bool warned;
};

class SaveCommand : public MainFrameTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveCommand, AsksThePageTextPaneThenTheNotePane) {
    log_.pageTextSaveAnswer = GetParam().pageTextAnswer;
    log_.noteSaveAnswer = GetParam().noteAnswer;
    Trigger(ID_SAVE_NOTE);
    const auto sent = log_.Messages(WM_SAVE_CHANGES);
    // Both panes are asked even when the first answers 0; stopping early would leave the note's
    // changes unsaved.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].pane, QStringLiteral("pageText"));
    EXPECT_EQ(sent[1].pane, QStringLiteral("note"));
    EXPECT_EQ(sent[0].wParam, 0u);
    EXPECT_EQ(sent[0].lParam, 0);
    // At most one warning appears, also when both panes fail.
    ASSERT_EQ(boxes_.Shown().size(), GetParam().warned ? 1u : 0u);
    if (GetParam().warned) {
        EXPECT_EQ(boxes_.Shown()[0].text, LoadStringResource(IDS_CHANGES_NOT_STORED));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SaveCommand,
                         ::testing::Values(SaveCase{"NothingToStore", 1, 1, false},
                                           SaveCase{"HighlightsNotStored", 0, 1, true},
                                           SaveCase{"NoteNotStored", 1, 0, true},
                                           SaveCase{"NeitherStored", 0, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A command can have several rows, one per key: Ctrl+Z and Alt+Backspace both mean Undo.
struct Accelerator {
    const char* name;
    QKeyCombination keys;
    unsigned commandId;
};

class Accelerators : public MainFrameTest, public ::testing::WithParamInterface<Accelerator> {};

// The key reaches its command: an enabled command runs once, a disabled
// one holds the key but does not run.
TEST_P(Accelerators, KeyReachesItsCommand) {
    const Accelerator& row = GetParam();
    QAction* action = frame_->CommandAction(row.commandId);
    ASSERT_NE(action, nullptr);
    // Tests for membership, not equality, because an action may carry more than one shortcut.
    EXPECT_TRUE(action->shortcuts().contains(QKeySequence(row.keys)));
    Show();
    // Qt matches a window's shortcuts only while that window is active, so activation and focus
    // have to come before the key.
    QApplication::setActiveWindow(frame_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    frame_->PageTextPane()->setFocus();
    // Commands that would open a file dialog only announce themselves here.
    QSignalSpy triggered(action, &QAction::triggered);
    // The key goes to the focused widget like a real key press, so the test covers the shortcut
    // lookup as well as the action.
    QTest::keyClick(QApplication::focusWidget(), row.keys.key(), row.keys.keyboardModifiers());
    // Ctrl+P is expected to count 1, while Ctrl+Z counts 0 because Undo is disabled.
    EXPECT_EQ(triggered.count(), action->isEnabled() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Accelerators,
    ::testing::Values(Accelerator{"CtrlP", Qt::CTRL | Qt::Key_P, ID_FILE_PRINT},
                      Accelerator{"CtrlZ", Qt::CTRL | Qt::Key_Z, ID_EDIT_UNDO},
                      Accelerator{"AltBackspace", Qt::ALT | Qt::Key_Backspace, ID_EDIT_UNDO},
                      Accelerator{"CtrlX", Qt::CTRL | Qt::Key_X, ID_EDIT_CUT},
                      Accelerator{"ShiftDelete", Qt::SHIFT | Qt::Key_Delete, ID_EDIT_CUT},
                      Accelerator{"CtrlC", Qt::CTRL | Qt::Key_C, ID_EDIT_COPY},
                      Accelerator{"CtrlInsert", Qt::CTRL | Qt::Key_Insert, ID_EDIT_COPY},
                      Accelerator{"CtrlV", Qt::CTRL | Qt::Key_V, ID_EDIT_PASTE},
                      Accelerator{"ShiftInsert", Qt::SHIFT | Qt::Key_Insert, ID_EDIT_PASTE},
                      Accelerator{"CtrlN", Qt::CTRL | Qt::Key_N, ID_FILE_NEW},
                      Accelerator{"CtrlO", Qt::CTRL | Qt::Key_O, ID_FILE_OPEN},
                      Accelerator{"CtrlS", Qt::CTRL | Qt::Key_S, ID_FILE_SAVE},
                      Accelerator{"F6", QKeyCombination(Qt::Key_F6), ID_NEXT_PANE},
                      Accelerator{"ShiftF6", Qt::SHIFT | Qt::Key_F6, ID_PREV_PANE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFrameTest, DocumentAcceleratorsAskTheApplication) {
    // A spy records only what is emitted after it was created, so all three exist before the first
    // command runs.
    QSignalSpy newRequested(frame_.get(), &CMainFrame::newRequested);
    QSignalSpy openRequested(frame_.get(), &CMainFrame::openRequested);
    QSignalSpy saveRequested(frame_.get(), &CMainFrame::saveRequested);
    Trigger(ID_FILE_NEW);
    Trigger(ID_FILE_OPEN);
    Trigger(ID_FILE_SAVE);
    EXPECT_EQ(newRequested.count(), 1);
    EXPECT_EQ(openRequested.count(), 1);
    EXPECT_EQ(saveRequested.count(), 1);
}

// The focus may sit on a child widget inside a pane, so the pane counts as focused when it is an
// ancestor of the focused widget. The result is null when nothing has the focus or it lies outside
// the three panes, such as in the page box.
QWidget* PaneWithFocus(const CMainFrame& frame) {
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* pane :
         {static_cast<QWidget*>(frame.PageTextPane()), static_cast<QWidget*>(frame.NotePane()),
          static_cast<QWidget*>(frame.PicturePane())}) {
        if (focus != nullptr && (focus == pane || pane->isAncestorOf(focus))) {
            return pane;
        }
    }
    return nullptr;
}

TEST_F(MainFrameTest, NextAndPreviousPaneGoRoundThePanes) {
    Show();
    QApplication::setActiveWindow(frame_.get());
    // While no window is active, no widget has the focus, and every check below would see null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    frame_->PageTextPane()->setFocus();
    QWidget* pageText = frame_->PageTextPane();
    QWidget* note = frame_->NotePane();
    QWidget* pictures = frame_->PicturePane();
    ASSERT_EQ(PaneWithFocus(*frame_), pageText);
    Trigger(ID_NEXT_PANE);
    EXPECT_EQ(PaneWithFocus(*frame_), note);
    Trigger(ID_NEXT_PANE);
    EXPECT_EQ(PaneWithFocus(*frame_), pictures);
    // Third step forward: from the last pane the order wraps to the first. The step back that
    // follows wraps the other way, from the page text to the pictures.
    Trigger(ID_NEXT_PANE);
    EXPECT_EQ(PaneWithFocus(*frame_), pageText);
    Trigger(ID_PREV_PANE);
    EXPECT_EQ(PaneWithFocus(*frame_), pictures);
}

// --- Menu and toolbar ---

QStringList MenuItems(const QMenu* menu) {
    // Turns a menu into a list that can be compared in one step. Separators become "-"; other
    // items keep their raw text, including the "&" before the access key and any shortcut text
    // after a tab.
    QStringList items;
    for (const QAction* action : menu->actions()) {
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return items;
}

TEST_F(MainFrameTest, MenuHoldsItsItemsInOrder) {
    const QList<QAction*> menus = frame_->menuBar()->actions();
    // Stops here if the count differs, since the lines below index the list.
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(
        MenuItems(menus[0]->menu()),
        (QStringList{QStringLiteral("&Connect To Library..."), QStringLiteral("&Go To Home Page"),
                     QStringLiteral("&Save"), QStringLiteral("-"),
                     QStringLiteral("Print Contents &Setup..."), QStringLiteral("&Print..."),
                     QStringLiteral("-"), QStringLiteral("E&xit")}));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("&Edit"));
    EXPECT_EQ(MenuItems(menus[1]->menu()),
              (QStringList{QStringLiteral("&Undo\tCtrl+Z"), QStringLiteral("-"),
                           QStringLiteral("Cu&t\tCtrl+X"), QStringLiteral("&Copy\tCtrl+C"),
                           QStringLiteral("&Paste\tCtrl+V"), QStringLiteral("-"),
                           QStringLiteral("&Find...")}));
    EXPECT_EQ(menus[2]->text(), QStringLiteral("&View"));
    EXPECT_EQ(MenuItems(menus[2]->menu()),
              (QStringList{QStringLiteral("&Contents..."), QStringLiteral("&Index..."),
                           QStringLiteral("&Author Info..."), QStringLiteral("Book &Info..."),
                           QStringLiteral("-"), QStringLiteral("&Notes")}));
    EXPECT_EQ(menus[3]->text(), QStringLiteral("&Help"));
    EXPECT_EQ(MenuItems(menus[3]->menu()),
              (QStringList{QStringLiteral("&Help Topics"), QStringLiteral("-"),
                           QStringLiteral("&About ULKReader...")}));
}

TEST_F(MainFrameTest, ToolbarHoldsItsButtonsWithThePageBoxAsItemFourteen) {
    // A 0 stands for a separator and any other value is a command id. Counted from 0, the page box
    // is entry 14, the index that the checks below use.
    const std::vector<unsigned> expected{ID_CONNECT_TO_LIBRARY,
                                         ID_GO_TO_HOME_PAGE,
                                         0,
                                         ID_SAVE_NOTE,
                                         0,
                                         ID_EDIT_CUT,
                                         ID_EDIT_COPY,
                                         ID_EDIT_PASTE,
                                         0,
                                         ID_BOOK_INFORMATION,
                                         0,
                                         ID_PREVIOUS_PAGE,
                                         ID_NEXT_PAGE,
                                         0,
                                         ID_PAGE_BOX,
                                         0,
                                         ID_HIGHLIGHT_TEXT,
                                         0,
                                         ID_VIEW_NOTES};
    const QList<QAction*> items = frame_->ToolBar()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t index = 0; index < expected.size(); ++index) {
        if (expected[index] == 0) {
            EXPECT_TRUE(items[index]->isSeparator()) << index;
        } else {
            // Each toolbar action carries its command id as its data, which ties a button to its
            // command regardless of its text.
            EXPECT_EQ(items[index]->data().toUInt(), expected[index]) << index;
        }
    }
    EXPECT_EQ(frame_->ToolBar()->widgetForAction(items[14]), frame_->PageBox());
    EXPECT_EQ(frame_->PageBox()->width(), 150);
    for (QAction* item : items) {
        // The page box is a combo box placed in the toolbar, so its action needs no icon.
        if (!item->isSeparator() && item != items[14]) {
            EXPECT_FALSE(item->icon().isNull()) << item->data().toUInt();
        }
    }
}

// A screen reader can name and describe every button, pane and box.
TEST_F(MainFrameTest, EveryControlHasAnAccessibleNameAndDescription) {
    std::vector<QWidget*> controls{frame_->PageTextPane(), frame_->NotePane(),
                                   frame_->PicturePane(), frame_->PageBox()};
    for (QAction* item : frame_->ToolBar()->actions()) {
        if (!item->isSeparator()) {
            // The page box enters the list a second time here, which merely repeats its check.
            controls.push_back(frame_->ToolBar()->widgetForAction(item));
        }
    }
    for (QWidget* control : controls) {
        // widgetForAction gives null for an action without a widget, so the pointer is checked
        // before it is used.
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        EXPECT_FALSE(control->accessibleDescription().isEmpty())
            << control->accessibleName().toStdString();
    }
}

TEST_F(MainFrameTest, ButtonsShowTheirPromptsFromTheStringTable) {
    QAction* connect = frame_->CommandAction(ID_CONNECT_TO_LIBRARY);
    // The tool tip is the short name of the command, the status tip the longer sentence for the
    // status bar.
    EXPECT_EQ(connect->toolTip(), QStringLiteral("Connect"));
    EXPECT_EQ(connect->statusTip(), QStringLiteral("Connect to an ULK library"));
    EXPECT_EQ(frame_->PageBox()->toolTip(), QStringLiteral("Page Number"));
}

TEST_F(MainFrameTest, StatusBarIndicatorsStayBlankWhenTheLockStateCannotBeRead) {
    // The offscreen platform has no keyboard to ask.
    for (const char* name : {"capsIndicator", "numIndicator", "scrollIndicator"}) {
        auto* indicator = frame_->findChild<QLabel*>(QString::fromLatin1(name));
        // The indicators are found by object name, so a renamed label fails here rather than at
        // the text check.
        ASSERT_NE(indicator, nullptr) << name;
        EXPECT_TRUE(indicator->text().isEmpty()) << name;
        // The label keeps its accessible name while its text is blank, so a screen reader can
        // still tell which indicator it is.
        EXPECT_FALSE(indicator->accessibleName().isEmpty()) << name;
    }
    auto* message = frame_->findChild<QLabel*>(QStringLiteral("messagePane"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Ready"));
}

// --- The close check ---

struct CloseCase {
    const char* name;
    LRESULT pageTextAnswer;
    LRESULT noteAnswer;
    int userAnswer; // to the 61207 question, when it comes
    // True when a pane answered 0 and the question is therefore expected.
    bool asked;
    bool closed;
};

class CloseCheck : public MainFrameTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseCheck, AsksBothPanesAndTheUserWhenEitherLosesChanges) {
    const CloseCase& row = GetParam();
    Show();
    log_.pageTextSaveAnswer = row.pageTextAnswer;
    log_.noteSaveAnswer = row.noteAnswer;
    // Queued in every row, but used only if the question comes. In NothingLost the queued IDNO
    // must have no effect, and the window closes.
    boxes_.QueueAnswer(row.userAnswer);
    // close() returns false when the window refuses to close, and the window then has to stay
    // visible.
    EXPECT_EQ(frame_->close(), row.closed);
    EXPECT_EQ(frame_->isVisible(), !row.closed);
    const auto asked = log_.Messages(WM_SAVE_CHANGES);
    // The second pane is asked even if the first has already reported a loss, and the user still
    // gets a single question.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].pane, QStringLiteral("pageText"));
    EXPECT_EQ(asked[1].pane, QStringLiteral("note"));
    ASSERT_EQ(boxes_.Shown().size(), row.asked ? 1u : 0u);
    if (row.asked) {
        const MessageBoxRequest& box = boxes_.Shown()[0];
        EXPECT_EQ(box.text, LoadStringResource(IDS_NOTE_NOT_SAVED));
        // The second button, No, is the default, so pressing Enter without reading keeps the
        // window open and the changes in it.
        EXPECT_EQ(box.style, unsigned(MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CloseCheck,
    ::testing::Values(CloseCase{"NothingLost", 1, 1, IDNO, false, true},
                      CloseCase{"HighlightsLostUserCloses", 0, 1, IDYES, true, true},
                      CloseCase{"HighlightsLostUserStays", 0, 1, IDNO, true, false},
                      CloseCase{"NoteLostUserStays", 1, 0, IDNO, true, false},
                      CloseCase{"BothLostUserCloses", 0, 0, IDYES, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFrameTest, HighlightTextFollowsTheSelection) {
    QAction* highlight = frame_->CommandAction(ID_HIGHLIGHT_TEXT);
    ASSERT_FALSE(highlight->isEnabled());
    // Emits the pane's signal directly instead of selecting text, so only the link from the signal
    // to the command is tested.
    Q_EMIT frame_->PageTextPane()->selectionStateChanged(true);
    EXPECT_TRUE(highlight->isEnabled());
    Q_EMIT frame_->PageTextPane()->selectionStateChanged(false);
    EXPECT_FALSE(highlight->isEnabled());
}

// --- The user check ---

struct UserCheck {
    const char* name;
    int status; // of the server's reply to Connect
    // What WM_CHECK_USER returns: 0 for an accepted login, 1 for a refused one, 2 for a server
    // error and 3 for too many attempts.
    LRESULT answer;
    bool home; // the home page was asked for
};

class UserChecks : public MainFrameTest, public ::testing::WithParamInterface<UserCheck> {};

TEST_P(UserChecks, AnswerFollowsTheServersReply) {
    const UserCheck& row = GetParam();
    LoopbackHttpServer server;
    ScriptedReply reply;
    reply.status = row.status;
    // The queued reply answers the first request, which the target check below confirms to be the
    // login.
    server.QueueReply(reply);
    SessionState& session = Session();
    session.serverHost = server.HostAndPort();
    // Name and password are stored in the form they travel in, with "+" for each blank, and appear
    // unchanged in the request target.
    session.userName = "anna+maria";
    session.password = "open+sesame";
    // Only opens the connection, with 0 for success. The login request goes out when the frame
    // handles WM_CHECK_USER.
    ASSERT_EQ(ConnectToServer(), 0);

    EXPECT_EQ(SendMessage(frame_->Handle(), WM_CHECK_USER, 0, 0), row.answer);
    // At least one request, not exactly one, because an accepted login goes on to open the home
    // page.
    ASSERT_GE(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target,
              "/ULKLibrary.dll?Connect?UserName=anna+maria&Password=open+sesame");
    // After a failed login the page keeps the -1 from the fixture and the page box stays empty.
    EXPECT_EQ(session.currentPage.load(), row.home ? 0 : -1);
    EXPECT_EQ(frame_->PageBox()->currentText(), row.home ? QStringLiteral("HomePage") : QString());
    // Closes the connection while the local server still exists; the fixture's reset only clears
    // session fields.
    DisconnectFromServer();
}

INSTANTIATE_TEST_SUITE_P(Replies, UserChecks,
                         ::testing::Values(UserCheck{"Accepted", 200, 0, true},
                                           UserCheck{"Refused", 404, 1, false},
                                           UserCheck{"ServerError", 500, 2, false},
                                           UserCheck{"TooManyAttempts", 429, 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });
