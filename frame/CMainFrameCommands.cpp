// The frame's commands: menu, toolbar with its page box, accelerators,
// status bar, and what each command does.

#include "CMainFrame.h"
#include "CMainSheet.h"
#include "CPrintContentsDialog.h"
#include "app/CLibraryDialog.h"
#include "notes/CNoteView.h"
#include "page/CHTMLTextView.h"
#include "pictures/CPictureView.h"
#include "platform/MessageBox.h"
#include "platform/Messaging.h"
#include "res/StringTable.h"
#include "session/SessionState.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <array>

namespace {

// The toolbar's images: one strip, an image of 16 x 18 pixels per button in
// button order, on light grey, which becomes the button's own face.
constexpr QSize kButtonImage(16, 18);
// qRgb sets the alpha to 255, so a pixel can equal this value only after its own alpha has been
// forced to 255 as well; ToolbarIcon does that before it compares.
const QRgb kStripBackground = qRgb(192, 192, 192);

constexpr int kPageBoxWidth = 150; // pixels, and as much again for its list

// Each value is the image's place in the strip, and its left edge is the value times 16:
// ImageConnect starts at 0, ImageHighlight (10) at 160. An entry put in the middle moves the cut
// for every later button, so the order here and in the bitmap must change together.
enum ToolbarImage {
    ImageConnect,
    ImageHome,
    ImageSave,
    ImageCut,
    ImageCopy,
    ImagePaste,
    ImageBook,
    ImagePrevious,
    ImageNext,
    ImagePageBox, // empty: the page box stands over it
    ImageHighlight,
    ImageNotes,
    ImageCount
};

// Cuts one button's image out of the strip and makes its grey ground transparent. A strip that did
// not load gives an empty icon, so the button is still made, only without a picture.
QIcon ToolbarIcon(const QImage& strip, int image) {
    if (strip.isNull()) {
        return {};
    }
    // ImageCut (3) is copied from x = 48 to 63. The conversion to 32 bits with alpha has to come
    // before the loop: the loop reads each scan line as an array of QRgb, and transparency needs
    // an alpha channel to be stored in.
    QImage button = strip.copy(QRect(QPoint(image * kButtonImage.width(), 0), kButtonImage))
                        .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < button.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(button.scanLine(y));
        for (int x = 0; x < button.width(); ++x) {
            // The match is exact, with alpha left out of it. A pixel of (192, 192, 192) inside a
            // drawing becomes a hole too, while (191, 192, 192) stays as it is.
            if (qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])) == kStripBackground) {
                line[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
    return QIcon(QPixmap::fromImage(button));
}

// The label starts out blank. Its caption is kept in the indicatorText property, from which
// UpdateLockIndicators shows it while the lock is on.
QLabel* MakeIndicator(const QString& text, QWidget* parent) {
    auto* indicator = new QLabel(parent);
    indicator->setAlignment(Qt::AlignCenter);
    indicator->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Room for the text whether it shows or not, so the bar does not jump.
    indicator->setMinimumWidth(indicator->fontMetrics().horizontalAdvance(text) + 8);
    indicator->setProperty("indicatorText", text);
    return indicator;
}

} // namespace

// Makes the one action that menu, toolbar and keyboard share for a command, and files it under its
// id. The frame is the action's parent and owns it. An id added twice would leave the first action
// alive with its shortcuts, but out of reach of CommandAction.
QAction* CMainFrame::AddCommand(unsigned commandId, const QString& text,
                                QList<QKeySequence> shortcuts, std::function<void()> handler) {
    auto* action = new QAction(text, this);
    action->setObjectName(QStringLiteral("command%1").arg(commandId));
    // DescribeForAccessibility reads the id back from here to find the texts of a toolbar button.
    action->setData(commandId);
    action->setShortcuts(shortcuts);
    action->setStatusTip(StatusPromptOf(commandId));
    const QString tooltip = TooltipOf(commandId);
    // Without a tooltip of its own the action keeps Qt's default, which is made from its text.
    if (!tooltip.isEmpty()) {
        action->setToolTip(tooltip);
    }
    // A nullptr handler arrives as an empty std::function and tests false. The empty lambda of
    // Print is a real function, so that command stays enabled although it does nothing.
    if (handler) {
        connect(action, &QAction::triggered, this, std::move(handler));
    } else {
        // A command nobody handles is shown disabled, as the platform did.
        action->setEnabled(false);
    }
    // Accelerators work wherever the keyboard is in the window, also for
    // commands that are on no menu.
    addAction(action);
    actions_[commandId] = action;
    return action;
}

// Looks up with find and not with operator[], which would add a null entry for every unknown id.
QAction* CMainFrame::CommandAction(unsigned commandId) const {
    const auto found = actions_.find(commandId);
    return found == actions_.end() ? nullptr : found->second;
}

// Has to run before CreateMenus and CreateToolBar, which fetch these actions by id and use them
// without a null check. The panes do not exist yet at this point: the handlers capture only this,
// and read members such as pageText_ when the command is triggered.
void CMainFrame::CreateActions() {
    using Keys = QList<QKeySequence>;
    AddCommand(ID_CONNECT_TO_LIBRARY, QStringLiteral("&Connect To Library..."), {},
               [this] { OnConnectToLibrary(); });
    AddCommand(ID_GO_TO_HOME_PAGE, QStringLiteral("&Go To Home Page"), {},
               [this] { GoToPage(HOME_PAGE, 0); });
    AddCommand(ID_SAVE_NOTE, QStringLiteral("&Save"), {}, [this] { OnSave(); });
    AddCommand(ID_PRINT_CONTENTS_SETUP, QStringLiteral("Print Contents &Setup..."), {}, [this] {
        CPrintContentsDialog setup(this);
        setup.DoModal();
    });
    // Nothing in the reader prints; the command is there and does nothing.
    AddCommand(ID_FILE_PRINT, QStringLiteral("&Print..."), {QKeySequence(Qt::CTRL | Qt::Key_P)},
               [] {});
    // Goes through close() so that closeEvent runs: CanClose then asks the panes to store their
    // changes, and the user can still stay.
    AddCommand(ID_APP_EXIT, QStringLiteral("E&xit"), {}, [this] { close(); });

    // Undo, Cut, Copy and Paste have no handler and so start disabled. Qt does not fire the
    // shortcuts of a disabled action, which leaves Ctrl+Z and the like to the control that has the
    // focus. The text after the tab is what the menu shows in its shortcut column.
    AddCommand(ID_EDIT_UNDO, QStringLiteral("&Undo\tCtrl+Z"),
               Keys{QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)},
               nullptr);
    AddCommand(ID_EDIT_CUT, QStringLiteral("Cu&t\tCtrl+X"),
               Keys{QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
               nullptr);
    AddCommand(ID_EDIT_COPY, QStringLiteral("&Copy\tCtrl+C"),
               Keys{QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)},
               nullptr);
    AddCommand(ID_EDIT_PASTE, QStringLiteral("&Paste\tCtrl+V"),
               Keys{QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
               nullptr);
    // The number is the page on which CMainSheet opens: 0 for Contents and the toolbar's
    // Information, 1 Find, 2 Index, 3 Author Info, 4 Book Info.
    AddCommand(ID_EDIT_FIND, QStringLiteral("&Find..."), {}, [this] { OpenBookSheet(1); });

    AddCommand(ID_VIEW_CONTENTS, QStringLiteral("&Contents..."), {}, [this] { OpenBookSheet(0); });
    AddCommand(ID_VIEW_INDEX, QStringLiteral("&Index..."), {}, [this] { OpenBookSheet(2); });
    AddCommand(ID_VIEW_AUTHOR_INFO, QStringLiteral("&Author Info..."), {},
               [this] { OpenBookSheet(3); });
    AddCommand(ID_VIEW_BOOK_INFO, QStringLiteral("Book &Info..."), {},
               [this] { OpenBookSheet(4); });
    QAction* notes = AddCommand(ID_VIEW_NOTES, QStringLiteral("&Notes"), {},
                                [this] { ShowNotePane(!IsNotePaneShown()); });
    // Qt flips the check mark itself before the handler runs. The handler therefore asks the pane,
    // not the mark, whether to show or hide, and ShowNotePane ends by setting the mark from the
    // pane's real height.
    notes->setCheckable(true);

    AddCommand(ID_BOOK_INFORMATION, QStringLiteral("Information"), {},
               [this] { OpenBookSheet(0); });
    // The current page is read at each trigger, so repeated presses step on from wherever the
    // reader is by then. No range is checked here; GoToPage accepts or refuses the page, and its
    // answer is not used.
    AddCommand(ID_PREVIOUS_PAGE, QStringLiteral("Previous Page"), {},
               [this] { GoToPage(Session().currentPage.load() - 1, 0); });
    AddCommand(ID_NEXT_PAGE, QStringLiteral("Next Page"), {},
               [this] { GoToPage(Session().currentPage.load() + 1, 0); });
    AddCommand(ID_HIGHLIGHT_TEXT, QStringLiteral("Highlight Text"), {},
               [this] { pageText_->OnHighlightText(); });

    AddCommand(ID_HELP_FINDER, QStringLiteral("&Help Topics"), {}, nullptr);
    AddCommand(ID_APP_ABOUT, QStringLiteral("&About ULKReader..."), {},
               [this] { Q_EMIT aboutRequested(); });

    AddCommand(ID_FILE_NEW, QStringLiteral("New"), {QKeySequence(Qt::CTRL | Qt::Key_N)},
               [this] { Q_EMIT newRequested(); });
    AddCommand(ID_FILE_OPEN, QStringLiteral("Open"), {QKeySequence(Qt::CTRL | Qt::Key_O)},
               [this] { Q_EMIT openRequested(); });
    // Not the same as Save on the File menu: Ctrl+S only emits saveRequested for the document,
    // while ID_SAVE_NOTE has the panes store their changes through OnSave.
    AddCommand(ID_FILE_SAVE, QStringLiteral("Save Document"), {QKeySequence(Qt::CTRL | Qt::Key_S)},
               [this] { Q_EMIT saveRequested(); });
    AddCommand(ID_NEXT_PANE, QStringLiteral("Next Pane"), {QKeySequence(Qt::Key_F6)},
               [this] { ActivateNextPane(true); });
    AddCommand(ID_PREV_PANE, QStringLiteral("Previous Pane"),
               {QKeySequence(Qt::SHIFT | Qt::Key_F6)}, [this] { ActivateNextPane(false); });
}

void CMainFrame::CreateMenus() {
    // An id of 0 in a list stands for a separator, so no command may use 0 as its id.
    auto addItems = [this](QMenu* menu, std::initializer_list<unsigned> ids) {
        for (unsigned id : ids) {
            if (id == 0) {
                menu->addSeparator();
            } else {
                menu->addAction(CommandAction(id));
            }
        }
    };
    QMenuBar* bar = menuBar();
    bar->setAccessibleName(QStringLiteral("Menu bar"));
    addItems(bar->addMenu(QStringLiteral("&File")),
             {ID_CONNECT_TO_LIBRARY, ID_GO_TO_HOME_PAGE, ID_SAVE_NOTE, 0, ID_PRINT_CONTENTS_SETUP,
              ID_FILE_PRINT, 0, ID_APP_EXIT});
    addItems(bar->addMenu(QStringLiteral("&Edit")),
             {ID_EDIT_UNDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_EDIT_FIND});
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    addItems(view, {ID_VIEW_CONTENTS, ID_VIEW_INDEX, ID_VIEW_AUTHOR_INFO, ID_VIEW_BOOK_INFO, 0,
                    ID_VIEW_NOTES});
    // The check mark follows the pane also when a splitter bar hid it.
    connect(view, &QMenu::aboutToShow, this, [this] { UpdateNotesCheck(); });
    addItems(bar->addMenu(QStringLiteral("&Help")), {ID_HELP_FINDER, 0, ID_APP_ABOUT});
}

void CMainFrame::CreateToolBar() {
    toolBar_ = new QToolBar(QStringLiteral("Standard"), this);
    toolBar_->setObjectName(QStringLiteral("standardToolBar"));
    toolBar_->setIconSize(kButtonImage);
    toolBar_->setMovable(true);
    toolBar_->setFloatable(true);
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    toolBar_->setContentsMargins(0, 0, 0, 0);

    const QImage strip(QStringLiteral(":/res/bitmaps/toolbar.png"));
    // The icon is set on the shared action, so a menu item of the same command gets it too. The
    // strip is captured by reference, which holds because the lambda is not used after this
    // function returns.
    auto addButton = [this, &strip](unsigned id, int image) {
        QAction* action = CommandAction(id);
        action->setIcon(ToolbarIcon(strip, image));
        toolBar_->addAction(action);
    };
    addButton(ID_CONNECT_TO_LIBRARY, ImageConnect);
    addButton(ID_GO_TO_HOME_PAGE, ImageHome);
    toolBar_->addSeparator();
    addButton(ID_SAVE_NOTE, ImageSave);
    toolBar_->addSeparator();
    addButton(ID_EDIT_CUT, ImageCut);
    addButton(ID_EDIT_COPY, ImageCopy);
    addButton(ID_EDIT_PASTE, ImagePaste);
    toolBar_->addSeparator();
    addButton(ID_BOOK_INFORMATION, ImageBook);
    toolBar_->addSeparator();
    addButton(ID_PREVIOUS_PAGE, ImagePrevious);
    addButton(ID_NEXT_PAGE, ImageNext);
    toolBar_->addSeparator();

    // Item 14: the page box stands where the button's image would be.
    pageBox_ = new QComboBox(toolBar_);
    pageBox_->setObjectName(QStringLiteral("pageBox"));
    pageBox_->setEditable(true);
    // Text typed into the box and confirmed with Enter is not added to its list.
    pageBox_->setInsertPolicy(QComboBox::NoInsert);
    pageBox_->setFixedWidth(kPageBoxWidth);
    pageBox_->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    pageBox_->setToolTip(TooltipOf(ID_PAGE_BOX));
    pageBox_->setStatusTip(StatusPromptOf(ID_PAGE_BOX));
    // The toolbar wraps the box in an action of its own. Giving that action the id and filing it
    // in actions_ lets CommandAction and DescribeForAccessibility treat the box like any other
    // command.
    QAction* pageBoxItem = toolBar_->addWidget(pageBox_);
    pageBoxItem->setData(static_cast<unsigned>(ID_PAGE_BOX));
    actions_[ID_PAGE_BOX] = pageBoxItem;

    toolBar_->addSeparator();
    addButton(ID_HIGHLIGHT_TEXT, ImageHighlight);
    toolBar_->addSeparator();
    addButton(ID_VIEW_NOTES, ImageNotes);
    // A new image in the enum stops the build here until the count is raised; twelve images of 16
    // pixels take a strip 192 pixels wide.
    static_assert(ImageCount == 12);

    addToolBar(Qt::TopToolBarArea, toolBar_);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    idleMessage_ = new QLabel(LoadStringResource(IDS_IDLE_MESSAGE), bar);
    idleMessage_->setObjectName(QStringLiteral("messagePane"));
    // Added as a normal widget, the message gives way to a status tip and comes back after it, and
    // the stretch of 1 gives it all the spare width. The indicators are permanent widgets, which
    // status tips do not cover.
    bar->addWidget(idleMessage_, 1);
    capsIndicator_ = MakeIndicator(QStringLiteral("CAP"), bar);
    numIndicator_ = MakeIndicator(QStringLiteral("NUM"), bar);
    scrollIndicator_ = MakeIndicator(QStringLiteral("SCRL"), bar);
    capsIndicator_->setObjectName(QStringLiteral("capsIndicator"));
    numIndicator_->setObjectName(QStringLiteral("numIndicator"));
    scrollIndicator_->setObjectName(QStringLiteral("scrollIndicator"));
    bar->addPermanentWidget(capsIndicator_);
    bar->addPermanentWidget(numIndicator_);
    bar->addPermanentWidget(scrollIndicator_);
}

// Each pane's text is remembered even while the other's shows. If the page sets "A" and the strip
// then sets "B", "B" shows; an empty text from the page leaves "B" standing, and an empty text
// from the strip after that brings back the idle message.
void CMainFrame::ShowPaneMessage(const QString& text) {
    pageMessage_ = text;
    const QString& shown = !text.isEmpty() ? text : pictureMessage_;
    idleMessage_->setText(shown.isEmpty() ? LoadStringResource(IDS_IDLE_MESSAGE) : shown);
}

void CMainFrame::ShowPictureMessage(const QString& text) {
    pictureMessage_ = text;
    const QString& shown = !text.isEmpty() ? text : pageMessage_;
    idleMessage_->setText(shown.isEmpty() ? LoadStringResource(IDS_IDLE_MESSAGE) : shown);
}

// Runs from the constructor and from eventFilter, on key events and activation. One Read serves
// all three labels, so they show the same moment. A lock that is off blanks its label, but the
// accessible name stays and still says which lock it is.
void CMainFrame::UpdateLockIndicators() {
    const KeyboardLocks::States states = keyboardLocks_.Read();
    const auto show = [this](QLabel* indicator, bool on, const QString& name) {
        indicator->setText(on ? indicator->property("indicatorText").toString() : QString());
        indicator->setAccessibleName(name);
        // Readable is tested before the state, so a lock that cannot be read is never described as
        // Off.
        indicator->setAccessibleDescription(
            !keyboardLocks_.Readable()
                ? QStringLiteral("The lock state cannot be read on this display")
                : (on ? QStringLiteral("On") : QStringLiteral("Off")));
    };
    show(capsIndicator_, states.caps, QStringLiteral("Caps Lock"));
    show(numIndicator_, states.num, QStringLiteral("Num Lock"));
    show(scrollIndicator_, states.scroll, QStringLiteral("Scroll Lock"));
}

// Does nothing while the splitter has yet to be made. setChecked emits toggled but not triggered,
// so correcting the mark here does not run the Notes command again.
void CMainFrame::UpdateNotesCheck() {
    if (QAction* notes = CommandAction(ID_VIEW_NOTES); notes != nullptr && innerSplitter_) {
        notes->setChecked(IsNotePaneShown());
    }
}

// Needs the toolbar, the panes and the status bar to exist, so the constructor calls it after
// CreateClient.
void CMainFrame::DescribeForAccessibility() {
    // Toolbar buttons speak their tooltip and read out their status prompt.
    for (QAction* action : toolBar_->actions()) {
        QWidget* button = toolBar_->widgetForAction(action);
        // Separators carry no id; their data would read as 0 and look up texts for no command.
        if (button == nullptr || action->isSeparator()) {
            continue;
        }
        const unsigned id = action->data().toUInt();
        button->setAccessibleName(TooltipOf(id));
        button->setAccessibleDescription(StatusPromptOf(id));
    }
    toolBar_->setAccessibleName(QStringLiteral("Standard toolbar"));
    pageBox_->setAccessibleName(TooltipOf(ID_PAGE_BOX));
    // Replaces the status prompt that the loop above gave the box as one of the toolbar's items.
    pageBox_->setAccessibleDescription(QStringLiteral("The page on display"));

    pageText_->setAccessibleName(QStringLiteral("Page"));
    pageText_->setAccessibleDescription(QStringLiteral("The text of the current page"));
    note_->setAccessibleName(QStringLiteral("Note"));
    note_->setAccessibleDescription(QStringLiteral("The note of the chosen picture"));
    pictures_->setAccessibleName(QStringLiteral("Pictures"));
    pictures_->setAccessibleDescription(QStringLiteral("The pictures of the current page"));
    outerSplitter_->setAccessibleName(QStringLiteral("Panes"));
    innerSplitter_->setAccessibleName(QStringLiteral("Page and note"));

    statusBar()->setAccessibleName(QStringLiteral("Status bar"));
    idleMessage_->setAccessibleName(QStringLiteral("Message"));
    idleMessage_->setAccessibleDescription(QStringLiteral("What the window is doing"));
}

void CMainFrame::OnSave() {
    // Both panes are asked before either answer is looked at, so a failure in the page text does
    // not keep the note from being stored. A message that brings back no result counts as 1,
    // stored, as in CanClose.
    const LRESULT pageText = SendMessage(pageText_->Handle(), WM_SAVE_CHANGES).value_or(1);
    const LRESULT note = SendMessage(note_->Handle(), WM_SAVE_CHANGES).value_or(1);
    // The panes report failed stores only to their caller; a Save the user
    // asked for must not fail without a word.
    if (pageText == 0 || note == 0) {
        ShowMessageBox(this, IDS_CHANGES_NOT_STORED, MB_OK | MB_ICONWARNING);
    }
}

// The sheet is made anew for each opening and destroyed when DoModal returns.
void CMainFrame::OpenBookSheet(int startPage) {
    CMainSheet sheet(this, startPage);
    sheet.DoModal();
}

// The dialog's result is not used here; going to the home page after an accepted login is done in
// OnCheckUser.
void CMainFrame::OnConnectToLibrary() {
    CLibraryDialog dialog(this);
    dialog.DoModal();
}
