#include "CPictureView.h"

#include "CThumbnailWnd.h"
#include "DownloadStatus.h"
#include "PictureHeaderParser.h"
#include "PictureLimits.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "page/RequestFailureText.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Messaging.h"
#include "res/StringTable.h"
#include "session/SessionState.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <new>
#include <string_view>

// The download of one thumbnail's small version; its reply comes to the
// strip, which counts it and hands the bitmap to the window if the window
// is still the one it was started for.
struct ThumbnailRequest : ServerRequest {
    unsigned fill = 0;        // the strip's clearCount when it started
    std::size_t position = 0; // in the strip's list
};

namespace {

// The page's picture headers. A reply of an earlier visit to the same page
// passes the stale guard; its fill tells it from the visit on screen, so a
// page never gets its list twice.
struct PictureHeadersRequest : ServerRequest {
    unsigned fill = 0;
};

CThumbnailWnd* AsThumbnail(CPictureWnd* picture) {
    return dynamic_cast<CThumbnailWnd*>(picture);
}

} // namespace

CPictureView::CPictureView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("pictureStrip"));
    setAccessibleName(tr("Pictures"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Window);
}

CPictureView::~CPictureView() {
    ReleaseHandle();
    // The main window is going too: the emptying tells it nothing.
    blockSignals(true);
    ClearPictures();
}

void CPictureView::OnInitialUpdate() {
    SetScrollSize(0);
}

void CPictureView::OnUpdate(DocumentView*, long page, std::intptr_t hintObject) {
    if (hintObject == 0)
        return;
    ClearPictures();
    const SessionState& session = Session();
    auto* request = new (std::nothrow) PictureHeadersRequest();
    if (request == nullptr)
        return;
    const std::int32_t book = session.currentBook;
    request->url = FormatGetPictureHeadersUrl(session.userName, session.password, book,
                                              static_cast<std::int32_t>(page));
    request->bodyKind = BodyText;
    // The strip shows only the first lines: a longer list is read as far as
    // the layer takes text and said to be cut, not lost as too large.
    request->textOverflow = TextOverflowCut;
    request->notifyWindow = Handle();
    request->guardBook = book;
    request->guardPage = static_cast<std::int32_t>(page);
    request->fill = clearCount;
    if (!StartServerRequestThread(request))
        delete request;
}

void CPictureView::ClearPictures() {
    const std::lock_guard lock(pictureListLock);
    ++clearCount;
    currentPicture = nullptr;
    while (!pictures.empty()) {
        CPictureWnd* picture = pictures.back();
        pictures.pop_back();
        picture->DestroyWindow();
        // A picture can be waiting in a message box of the note pane, or
        // in its menu, while the page changes: it goes once that returns.
        if (picture->IsBusy())
            picture->DeleteWhenIdle();
        else
            delete picture;
    }
    ClearLeftOutNotice();
    // What the strip and its large views said was of the page left; the
    // main window keeps the other panes' messages.
    ShowStatus(QString());
    pictureFailureShown = false;
    budgetNoticeShown = false;
    // Downloads still running belong to the page left: they are dropped
    // when they end and no longer hold back this page's.
    downloadsOfThisPage = 0;
    SetScrollSize(0);
}

void CPictureView::ClearLeftOutNotice() {
    delete leftOutNotice;
    leftOutNotice = nullptr;
}

void CPictureView::ShowStatus(const QString& text) {
    // Not a status tip: a tip lasts until the pointer passes over a menu.
    Q_EMIT statusMessage(text);
}

std::size_t CPictureView::HeldBitmapBytes() const {
    std::size_t held = 0;
    for (const CPictureWnd* picture : pictures) {
        if (const auto* thumbnail = dynamic_cast<const CThumbnailWnd*>(picture))
            held += thumbnail->HeldBytes();
    }
    return held;
}

LRESULT CPictureView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_REQUEST_DONE: {
        auto* request = reinterpret_cast<ServerRequest*>(lParam);
        if (auto* download = dynamic_cast<ThumbnailRequest*>(request))
            ThumbnailDone(wParam, download);
        else
            ReadReply(wParam, request);
        return 0;
    }
    case WM_SHOW_NOTE:
    case WM_NEW_NOTE:
    case WM_DELETE_NOTE:
        return ForwardNoteMessage(message, wParam, lParam);
    case WM_SELECT_PICTURE: {
        const auto number = static_cast<std::intptr_t>(wParam);
        if (number <= 0 || number > static_cast<std::intptr_t>(pictures.size()))
            return 0;
        pictures[static_cast<std::size_t>(number - 1)]->SetSelected(true);
        return 1;
    }
    default:
        return 0;
    }
}

LRESULT CPictureView::ForwardNoteMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The main window decides first. An answer of 0, or none at all, leaves currentPicture as it
    // was.
    if (SendMessage(MainWindow(), message, wParam, lParam).value_or(0) == 0)
        return 0;
    // May point to a picture deleted during the call above, so it is only compared with the list
    // until Holds confirms it.
    auto* picture = reinterpret_cast<CPictureWnd*>(wParam);
    // A message box of the note pane may have let a page change empty the
    // strip meanwhile; the picture is then no longer one of ours.
    if (!Holds(picture))
        return 1;
    switch (message) {
    case WM_SHOW_NOTE:
        // Showing the note of the picture that is already current must not turn its mark off.
        if (currentPicture != nullptr && currentPicture != picture)
            currentPicture->SetNoteShown(false);
        currentPicture = picture;
        break;
    case WM_NEW_NOTE:
        if (currentPicture != nullptr)
            currentPicture->SetNoteShown(false);
        currentPicture = picture;
        break;
    default:
        // Deleting the note of another picture leaves the current one in place.
        if (picture == currentPicture)
            currentPicture = nullptr;
        break;
    }
    return 1;
}

bool CPictureView::Holds(const CPictureWnd* picture) const {
    return std::find(pictures.begin(), pictures.end(), picture) != pictures.end();
}

void CPictureView::ReadReply(WPARAM wParam, ServerRequest* request) {
    if (request == nullptr)
        return;
    const auto* headers = dynamic_cast<const PictureHeadersRequest*>(request);
    const bool ofThisVisit =
        !IsRequestStale(*request) && (headers == nullptr || headers->fill == clearCount);
    if (wParam == 0 && ofThisVisit) {
        const QString failure = RequestFailureText(IDS_PICTURES_NOT_LOADED, *request);
        if (!failure.isEmpty())
            ShowStatus(failure);
    }
    if (wParam == 0 || !ofThisVisit || request->bodyLength <= 2 || request->body == nullptr) {
        ReleaseServerRequest(request);
        return;
    }
    const std::lock_guard lock(pictureListLock);
    const unsigned fillOf = clearCount;
    PixelRect rect{kLeftMargin, kPictureGap, viewport()->width() - kRightMargin,
                   viewport()->height()};
    int total = 0;
    PictureHeader header;
    header.book = request->guardBook;
    header.page = request->guardPage;
    const std::string_view reply(static_cast<const char*>(request->body),
                                 static_cast<std::size_t>(request->bodyLength));
    const PictureHeaderList list = PictureHeaderLines(reply, kMaxPicturesPerPage);
    int line = 0;
    for (const std::string_view text : list.lines) {
        header.pictureIndex = ++line;
        if (ParsePictureHeader(text, header)) {
            const int height = AddPicture(header, rect);
            total += height + kPictureGap;
        } else {
            ShowMessageBox(this, QStringLiteral("AddErrorPicture"));
        }
        // The box let other events run: after a page change the rest of
        // the reply belongs to a page the user has left.
        if (clearCount != fillOf || IsRequestStale(*request)) {
            ReleaseServerRequest(request);
            return;
        }
    }
    // A reply cut at its limit ends inside a line, which is not read; the
    // layer also says so when the cut fell at a line's end.
    if (list.cut || request->textCut) {
        const QString text =
            LoadStringResource(IDS_PICTURES_LIST_CUT).arg(list.lines.size()).arg(list.listed);
        total += ShowLeftOutNotice(text, rect.top) + kPictureGap;
    } else if (list.listed > list.lines.size()) {
        const QString text = LoadStringResource(IDS_PICTURES_LEFT_OUT)
                                 .arg(list.lines.size())
                                 .arg(list.listed)
                                 .arg(list.listed - list.lines.size());
        total += ShowLeftOutNotice(text, rect.top) + kPictureGap;
    }
    SetScrollSize(total);
    ReleaseServerRequest(request);
    UpdateDownloads();
}

int CPictureView::ShowLeftOutNotice(const QString& text, int top) {
    ClearLeftOutNotice();
    leftOutNotice = new QLabel(text, viewport());
    leftOutNotice->setObjectName(QStringLiteral("leftOutNotice"));
    leftOutNotice->setWordWrap(true);
    const int width = std::max(0, viewport()->width() - kLeftMargin - kRightMargin);
    leftOutNotice->setGeometry(kLeftMargin, top, width, leftOutNotice->heightForWidth(width));
    leftOutNotice->show();
    // The status bar of the main window says it too, where it is seen
    // without scrolling to the end of the strip.
    ShowStatus(text);
    return leftOutNotice->height();
}

void CPictureView::UpdateDownloads() {
    using namespace ThumbnailSchedule;
    const int height = viewport()->height();
    std::vector<Span> places;
    places.reserve(pictures.size());
    for (const CPictureWnd* picture : pictures) {
        const QRect place = picture->geometry();
        places.push_back({place.top(), place.top() + place.height()});
    }
    for (std::size_t position = 0; position < pictures.size(); ++position) {
        CThumbnailWnd* thumbnail = AsThumbnail(pictures[position]);
        if (thumbnail != nullptr && !IsNearView(places[position], height))
            thumbnail->DropBitmap();
    }
    // What the thumbnails hold, and the most their running downloads bring.
    std::size_t committed = 0;
    for (const CPictureWnd* picture : pictures) {
        if (const auto* thumbnail = dynamic_cast<const CThumbnailWnd*>(picture))
            committed +=
                thumbnail->IsDownloading() ? thumbnail->ExpectedBytes() : thumbnail->HeldBytes();
    }
    for (const std::size_t position : DownloadOrder(places, height)) {
        if (downloadsOfThisPage >= kMaxDownloadsAtOnce || downloadsRunning >= kMaxDownloadsRunning)
            return;
        CThumbnailWnd* thumbnail = AsThumbnail(pictures[position]);
        if (thumbnail == nullptr || !thumbnail->WantsBitmap())
            continue;
        const std::size_t need = thumbnail->ExpectedBytes();
        if (!MakeRoom(position, need, committed, places)) {
            // The rest lie no nearer: none of them would find room either.
            if (!budgetNoticeShown) {
                ShowStatus(LoadStringResource(IDS_PICTURES_OVER_BUDGET));
                budgetNoticeShown = true;
            }
            return;
        }
        StartDownload(*thumbnail, position);
        if (thumbnail->IsDownloading())
            committed += need;
    }
}

bool CPictureView::MakeRoom(std::size_t candidate, std::size_t need, std::size_t& committed,
                            const std::vector<ThumbnailSchedule::Span>& places) {
    if (committed + need <= kMaxHeldBitmapBytes)
        return true;
    std::vector<std::size_t> held(pictures.size(), 0);
    for (std::size_t position = 0; position < pictures.size(); ++position) {
        if (const CThumbnailWnd* thumbnail = AsThumbnail(pictures[position]))
            held[position] = thumbnail->HeldBytes();
    }
    const std::vector<std::size_t> order =
        ThumbnailSchedule::GiveWayOrder(places, held, candidate, viewport()->height());
    // Frees nothing unless freeing makes room.
    std::size_t freeable = 0;
    std::size_t giving = 0;
    while (giving < order.size() && committed - freeable + need > kMaxHeldBitmapBytes)
        freeable += held[order[giving++]];
    if (committed - freeable + need > kMaxHeldBitmapBytes)
        return false;
    for (std::size_t at = 0; at < giving; ++at)
        AsThumbnail(pictures[order[at]])->DropBitmap();
    committed -= freeable;
    return true;
}

void CPictureView::StartDownload(CThumbnailWnd& thumbnail, std::size_t position) {
    auto* request = new (std::nothrow) ThumbnailRequest();
    if (request == nullptr) {
        thumbnail.DownloadNotStarted();
        return;
    }
    request->url =
        FormatGetSmallPictureUrl(thumbnail.Book(), thumbnail.Page(), thumbnail.PictureIndex());
    request->bodyKind = BodyBitmap;
    // Allocated as soon as its header is in, before a server may go silent.
    request->maxBitmapBytes = PictureLimits::kMaxSmallBitmapBytes;
    request->notifyWindow = Handle();
    request->guardBook = thumbnail.Book();
    request->guardPage = thumbnail.Page();
    request->fill = clearCount;
    request->position = position;
    if (!StartServerRequestThread(request)) {
        delete request;
        thumbnail.DownloadNotStarted(); // no download runs: say so instead of waiting for good
        return;
    }
    thumbnail.DownloadStarted();
    ++downloadsRunning;
    ++downloadsOfThisPage;
}

void CPictureView::ThumbnailDone(WPARAM wParam, ThumbnailRequest* request) {
    --downloadsRunning;
    CThumbnailWnd* thumbnail = nullptr;
    if (request->fill == clearCount) {
        --downloadsOfThisPage;
        if (request->position < pictures.size())
            thumbnail = AsThumbnail(pictures[request->position]);
    }
    if (thumbnail == nullptr) {
        ReleaseServerRequest(request); // the page was left, or the window is gone
    } else {
        const QString failure = thumbnail->TakeDownload(wParam, reinterpret_cast<LPARAM>(request));
        if (!failure.isEmpty() && !pictureFailureShown) {
            ShowStatus(failure);
            pictureFailureShown = true;
        }
    }
    UpdateDownloads();
}

int CPictureView::AddPicture(const PictureHeader& header, PixelRect& rect) {
    if (header.pictureType != PictureDib) {
        ShowMessageBox(this, QStringLiteral("default add picture"));
        return 0;
    }
    auto* picture = new (std::nothrow) CThumbnailWnd();
    if (picture == nullptr)
        return 0; // nothing to place: the layout stays as it was
    // The child id comes from the list's size before the picture is added, so it matches the
    // picture's position: the first gets kFirstChildId.
    picture->Create(header, rect, viewport(), Handle(),
                    kFirstChildId + static_cast<int>(pictures.size()));
    // Read after Create has had the rectangle. A thumbnail from 10 to 110 returns 100, and the
    // next one starts at 110 plus kPictureGap.
    const int height = rect.Height();
    rect.top = rect.bottom + kPictureGap;
    pictures.push_back(picture);
    return height;
}

bool CPictureView::viewportEvent(QEvent* event) {
    // The column is fitted to the new width before the base class handles the event.
    if (event->type() == QEvent::Resize)
        Layout(viewport()->width());
    return QAbstractScrollArea::viewportEvent(event);
}

void CPictureView::Layout(int width) {
    if (width < 0 || (pictures.empty() && leftOutNotice == nullptr))
        return;
    // The first item's place reflects the scroll position.
    const QRect first = pictures.empty() ? leftOutNotice->geometry() : pictures.front()->geometry();
    PixelRect rect = PixelRect::FromQRect(first);
    rect.left = kLeftMargin;
    rect.right = width - kRightMargin;
    CPictureWnd::SetShadowSize(width - kRightMargin - kLeftMargin);
    int total = 0;
    for (CPictureWnd* picture : pictures) {
        picture->Reposition(rect, true);
        total += rect.Height() + kPictureGap;
        rect.top = rect.bottom + kPictureGap;
    }
    if (leftOutNotice != nullptr) {
        const int noticeWidth = std::max(0, rect.Width());
        leftOutNotice->setGeometry(kLeftMargin, rect.top, noticeWidth,
                                   leftOutNotice->heightForWidth(noticeWidth));
        total += leftOutNotice->height() + kPictureGap;
    }
    // Scrolled, with the column now ending above the bottom: the scroll bar
    // takes the new, smaller range back to its end, and moving there shifts
    // the windows down by the gap (scrollContentsBy).
    SetScrollSize(total);
    UpdateDownloads();
}

// The range is the part of the column that does not fit: a total of 900 in a viewport 300 high
// gives 0 to 600, with steps of 300 and 30. A column that fits gives 0 to 0. The lower limit of 1
// keeps the steps positive in a viewport without height.
void CPictureView::SetScrollSize(int total) {
    totalHeight = total;
    QScrollBar* bar = verticalScrollBar();
    const int page = std::max(1, viewport()->height());
    bar->setPageStep(page);
    bar->setSingleStep(std::max(1, page / 10));
    bar->setRange(0, std::max(0, total - viewport()->height()));
}

void CPictureView::scrollContentsBy(int, int dy) {
    // The windows are children of the viewport: scrolling moves them.
    for (CPictureWnd* picture : pictures)
        picture->move(picture->pos() + QPoint(0, dy));
    if (leftOutNotice != nullptr)
        leftOutNotice->move(leftOutNotice->pos() + QPoint(0, dy));
    UpdateDownloads();
}

void CPictureView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The strip passes the focus on to its first picture, so the arrow keys have a place to start
    // from.
    if (!pictures.empty())
        FocusPicture(0);
}

void CPictureView::FocusPicture(int position) {
    if (pictures.empty())
        return;
    // Callers may pass a position just outside the list: -1 becomes the first picture, and one
    // past the end becomes the last.
    position = std::clamp(position, 0, static_cast<int>(pictures.size()) - 1);
    CPictureWnd* picture = pictures[static_cast<std::size_t>(position)];
    picture->setFocus(Qt::OtherFocusReason);
    // Bring it into view.
    const QRect place = picture->geometry();
    QScrollBar* bar = verticalScrollBar();
    // A top of -40 scrolls back by 40 and the gap. Below, QRect::bottom() is inclusive, hence the
    // + 1: a bottom of 349 in a viewport 300 high scrolls on by 50.
    if (place.top() < 0)
        bar->setValue(bar->value() + place.top() - kPictureGap);
    else if (place.bottom() >= viewport()->height())
        bar->setValue(bar->value() + place.bottom() + 1 - viewport()->height());
}

void CPictureView::keyPressEvent(QKeyEvent* event) {
    const auto focused = std::find(pictures.begin(), pictures.end(), focusWidget());
    // -1 when no picture has the focus, so that Down goes to the first one.
    const int position =
        focused == pictures.end() ? -1 : static_cast<int>(focused - pictures.begin());
    switch (event->key()) {
    case Qt::Key_Down:
        FocusPicture(position + 1);
        return;
    case Qt::Key_Up:
        FocusPicture(position < 0 ? 0 : position - 1);
        return;
    case Qt::Key_Home:
        FocusPicture(0);
        return;
    case Qt::Key_End:
        FocusPicture(static_cast<int>(pictures.size()) - 1);
        return;
    default:
        // Other keys, such as Page Up and Page Down, keep the scroll area's own handling.
        QAbstractScrollArea::keyPressEvent(event);
    }
}
