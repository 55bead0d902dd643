#include "CMainFrame.h"

#include "app/LibraryLogin.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequest.h"
#include "net/ServerRequestLayer.h"
#include "notes/CNoteView.h"
#include "notes/NoteKey.h"
#include "page/CHTMLTextView.h"
#include "pictures/CPictureView.h"
#include "platform/Document.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Messaging.h"
#include "res/StringTable.h"
#include "session/SessionState.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <algorithm>
#include <array>

namespace {

constexpr double kPaneProportion = 0.85;

// The sizes the panes are made with (pixels), before the proportions apply.
constexpr int kPageTextHeight = 200;
constexpr int kNoteHeight = 100;
constexpr int kPageTextWidth = 500;
constexpr int kPictureWidth = 50;

template <typename Pane>
Pane* MakePane(const std::function<Pane*(QWidget*)>& make, QWidget* parent) {
    return make ? make(parent) : new Pane(parent);
}

// Two sizes for a splitter of two panes whose first should be ideal pixels:
// the second takes what is left, none when the first takes it all.
QList<int> SplitSizes(int ideal, const QList<int>& current) {
    int total = 0;
    for (int size : current) {
        total += size;
    }
    const int first = std::clamp(ideal, 0, total);
    return {first, total - first};
}

} // namespace

CMainFrame::CMainFrame(Document& document, MainFramePanes panes) : document_(document) {
    setObjectName(QStringLiteral("mainFrame"));
    UpdateTitle(QString());
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/ulkreader-32.png")));
    SetMainWindow(Handle());

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateClient(std::move(panes));
    DescribeForAccessibility();
    UpdateNotesCheck();
    UpdateLockIndicators();
    // Lock keys change with key presses, and while another window had the
    // keyboard.
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
    if (MainWindow() == Handle()) {
        SetMainWindow(WindowHandle());
    }
    ReleaseHandle();
    document_.RemoveView(pageText_);
    document_.RemoveView(note_);
    document_.RemoveView(pictures_);
}

void CMainFrame::CreateClient(MainFramePanes panes) {
    outerSplitter_ = new QSplitter(Qt::Horizontal, this);
    outerSplitter_->setObjectName(QStringLiteral("outerSplitter"));
    innerSplitter_ = new QSplitter(Qt::Vertical, outerSplitter_);
    innerSplitter_->setObjectName(QStringLiteral("innerSplitter"));

    pageText_ = MakePane(panes.pageText, innerSplitter_);
    note_ = MakePane(panes.note, innerSplitter_);
    pictures_ = MakePane(panes.pictures, outerSplitter_);
    innerSplitter_->addWidget(pageText_);
    innerSplitter_->addWidget(note_);
    outerSplitter_->addWidget(innerSplitter_);
    outerSplitter_->addWidget(pictures_);
    innerSplitter_->setSizes({kPageTextHeight, kNoteHeight});
    outerSplitter_->setSizes({kPageTextWidth, kPictureWidth});
    setCentralWidget(outerSplitter_);

    document_.AddView(pageText_);
    document_.AddView(note_);
    document_.AddView(pictures_);

    // Highlight Text is there exactly while text is selected.
    QAction* highlight = CommandAction(ID_HIGHLIGHT_TEXT);
    highlight->setEnabled(pageText_->CanHighlightText());
    connect(pageText_, &CHTMLView::selectionStateChanged, highlight, &QAction::setEnabled);
    // What went wrong with the page stays in the message pane until the
    // next page is asked for: a status tip passing over it does not wipe it.
    connect(pageText_, &CHTMLTextView::statusMessage, this, &CMainFrame::ShowPaneMessage);
    connect(pictures_, &CPictureView::statusMessage, this, &CMainFrame::ShowPictureMessage);

    auto userMovedABar = [this] {
        proportionsFollowResize_ = false;
        UpdateNotesCheck();
    };
    connect(innerSplitter_, &QSplitter::splitterMoved, this, userMovedABar);
    connect(outerSplitter_, &QSplitter::splitterMoved, this, userMovedABar);

    // The proportions need the window's final size: they are set once the
    // event loop runs, after start-up has shown the window maximised.
    PostMessage(Handle(), WM_REQUEST_DONE, 0, 0);
}

void CMainFrame::UpdateTitle(const QString& documentPath) {
    const QString title = QStringLiteral("ULK Reader");
    setWindowTitle(documentPath.isEmpty()
                       ? title
                       : QFileInfo(documentPath).fileName() + QStringLiteral(" - ") + title);
}

QRect CMainFrame::ClientRect() const {
    QRect client = rect();
    const QWidget* menu = menuWidget();
    if (menu != nullptr && menu->isVisible()) {
        client.setTop(menu->geometry().bottom() + 1);
    }
    return client;
}

void CMainFrame::SetPaneProportions() {
    const QRect client = ClientRect();
    const int idealWidth = std::max(0, static_cast<int>(client.width() * kPaneProportion));
    const int idealHeight = std::max(0, static_cast<int>(client.height() * kPaneProportion));
    outerSplitter_->setSizes(SplitSizes(idealWidth, outerSplitter_->sizes()));
    innerSplitter_->setSizes(SplitSizes(idealHeight, innerSplitter_->sizes()));
    UpdateNotesCheck();
}

void CMainFrame::ShowNotePane(bool show) {
    const QList<int> rows = innerSplitter_->sizes();
    const int pageTextHeight = rows.value(0);
    const int noteHeight = rows.value(1);
    proportionsFollowResize_ = false;
    if (show && noteHeight == 0) {
        innerSplitter_->setSizes(SplitSizes(pageTextHeight - noteHeight_, rows));
    } else if (!show && noteHeight != 0) {
        noteHeight_ = noteHeight;
        innerSplitter_->setSizes({pageTextHeight + noteHeight, 0});
    }
    UpdateNotesCheck();
}

bool CMainFrame::IsNotePaneShown() const {
    return innerSplitter_->sizes().value(1) != 0;
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (proportionsFollowResize_) {
        SetPaneProportions();
    }
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHECK_USER:
        return OnCheckUser(lParam);
    case WM_REQUEST_DONE:
        if (lParam != 0) {
            // Not the frame's own notice but a finished request: the record
            // is ours now, and the frame has no use for it.
            ReleaseServerRequest(reinterpret_cast<ServerRequest*>(lParam));
            return 0;
        }
        SetPaneProportions();
        proportionsFollowResize_ = true;
        return 0;
    case WM_GOTO_PAGE:
        return OnGoToPageMessage(wParam, lParam);
    case WM_SHOW_NOTE:
    case WM_NEW_NOTE:
    case WM_DELETE_NOTE:
        return RouteNoteMessage(message, lParam);
    case WM_SELECT_PICTURE:
        return SendMessage(pictures_->Handle(), message, wParam, lParam).value_or(0);
    case WM_PICTURE_MESSAGE:
        if (lParam != 0)
            ShowPictureMessage(*reinterpret_cast<const QString*>(lParam));
        return 0;
    default:
        return 0;
    }
}

LRESULT CMainFrame::OnCheckUser(LPARAM details) {
    const SessionState& session = Session();
    ServerRequest request;
    request.url = FormatConnectUrl(session.userName, session.password);
    request.bodyKind = BodyNone;
    request.guardPage = NO_PAGE_GUARD;
    const RequestResult result = SendServerRequest(&request);
    if (result == RequestNotFound) {
        return CHECK_USER_REFUSED;
    }
    // The library's back-off after failed logins, with the wait it names.
    if (result == RequestHttpError && request.replyStatus == 429) {
        if (details != 0) {
            reinterpret_cast<CheckUserDetails*>(details)->retryAfterSeconds =
                request.retryAfterSeconds;
        }
        return CHECK_USER_TOO_MANY_ATTEMPTS;
    }
    if (result != RequestOk) {
        return CHECK_USER_NOT_CHECKED;
    }
    GoToPage(HOME_PAGE, 0);
    return CHECK_USER_ACCEPTED;
}

LRESULT CMainFrame::OnGoToPageMessage(WPARAM wParam, LPARAM lParam) {
    // The parameters are machine words; a page or book that does not fit a
    // 32-bit number is no page at all, rather than some truncated one.
    const auto page = static_cast<std::intptr_t>(wParam);
    const auto book = lParam;
    if (page != static_cast<std::int32_t>(page) || book != static_cast<std::int32_t>(book)) {
        return 0;
    }
    return GoToPage(static_cast<std::int32_t>(page), static_cast<std::int32_t>(book));
}

LRESULT CMainFrame::RouteNoteMessage(UINT message, LPARAM pictureIndex) {
    ShowNotePane(message != WM_DELETE_NOTE);
    // The sender's wParam names its picture window, which the note pane has
    // no use for: the key says which note, and lives for this call only.
    const SessionState& session = Session();
    NoteKey key;
    key.book = session.currentBook.load();
    key.page = session.currentPage.load();
    key.index = static_cast<std::int32_t>(pictureIndex);
    return SendMessage(note_->Handle(), message, reinterpret_cast<WPARAM>(&key), pictureIndex)
        .value_or(0);
}

bool CMainFrame::CanClose() {
    // Both panes are asked, so that a failed note store is not hidden behind
    // highlights that were stored, nor the other way round.
    const LRESULT pageText = SendMessage(pageText_->Handle(), WM_SAVE_CHANGES).value_or(1);
    const LRESULT note = SendMessage(note_->Handle(), WM_SAVE_CHANGES).value_or(1);
    if (pageText != 0 && note != 0) {
        return true;
    }
    return ShowMessageBox(this, IDS_NOTE_NOT_SAVED, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2) ==
           IDYES;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!CanClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void CMainFrame::ActivateNextPane(bool forward) {
    const std::array<QWidget*, 3> order{pageText_, note_, pictures_};
    const QWidget* focus = QApplication::focusWidget();
    int current = -1;
    for (int index = 0; index < static_cast<int>(order.size()); ++index) {
        if (focus != nullptr && (focus == order[index] || order[index]->isAncestorOf(focus))) {
            current = index;
        }
    }
    const int count = static_cast<int>(order.size());
    int next = 0;
    if (current < 0) {
        next = forward ? 0 : count - 1;
    } else {
        next = (current + (forward ? 1 : count - 1)) % count;
    }
    QWidget* pane = order[next];
    // A pane that takes no focus itself hands it to its first control.
    QWidget* target = pane;
    if (pane->focusPolicy() == Qt::NoFocus && pane->focusProxy() == nullptr) {
        for (QWidget* child : pane->findChildren<QWidget*>()) {
            if (child->focusPolicy() & Qt::TabFocus) {
                target = child;
                break;
            }
        }
    }
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ApplicationActivate:
    case QEvent::WindowActivate:
        UpdateLockIndicators();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    // Like the platform, only the first dropped file becomes the document.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            Q_EMIT fileDropped(url.toLocalFile());
            return;
        }
    }
}
