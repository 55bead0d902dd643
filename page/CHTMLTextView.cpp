/*
 * Loads a page's text and stored highlights, and uploads the highlights again when they changed.
 * OnUpdate starts both downloads, which may finish in either order; OnRequestDone drops replies of
 * earlier page changes and passes the rest on. Highlights can only be placed on laid-out text, so
 * an early reply waits in m_earlyHighlights until ShowPageText has run. Until then the old page
 * stays on display, and m_nLoadedBook and m_nLoadedPage, not the session, say where a save goes.
 */
#include "CHTMLTextView.h"

#include "PageLink.h"
#include "RequestFailureText.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequestLayer.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/Messaging.h"
#include "platform/WaitCursor.h"
#include "res/StringTable.h"
#include "session/SessionState.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// The view's downloads carry which reply they are and which page change
// asked for them.
struct PageRequest : ServerRequest {
    std::int32_t tag = 0;
    std::uint64_t pageChange = 0;
};

bool IsTrailingWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A record the page can show: both ends on the page, in order.
bool IsDrawable(const StoredHighlight& record) {
    return record.startOffset >= 0 && record.startOffset <= record.endOffset;
}

} // namespace

CHTMLTextView::CHTMLTextView(QWidget* parent, std::unique_ptr<TextMeasurer> measurer)
    : CHTMLView(parent, std::move(measurer)) {}

CHTMLTextView::~CHTMLTextView() {
    ReleaseHandle();
}

void CHTMLTextView::OnUpdate(DocumentView*, long hint, std::intptr_t hintObject) {
    if (hintObject == 0)
        return;
    // The save goes to the page on display, even when the session already names the next one. If
    // it fails and the user does not answer Yes, no download starts and the old page stays.
    if (OnSaveChanges() == 0) {
        const int answer =
            ShowMessageBox(this, IDS_HIGHLIGHTS_NOT_SAVED, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2);
        if (answer != IDYES)
            return;
        // The user gave these highlights up; with the flag still set, ShowPageText would try to
        // upload them once more.
        SetHighlightsModified(false);
    }
    const SessionState& session = Session();
    const std::int32_t book = session.currentBook;
    const auto page = static_cast<std::int32_t>(hint);
    // Counted before the downloads start, because StartDownload stamps the number into each
    // record.
    ++m_pageChange;
    m_earlyHighlights.reset();
    // m_bStoredHighlightsPlaced is left alone here: it describes the page still on display, which
    // can be marked and saved until the new text arrives.
    m_bPageLoaded = false;
    m_bPageTextFailed = false;
    Q_EMIT statusMessage(QString());
    StartDownload(FormatGetPageUrl(book, page), REQUEST_PAGE_TEXT, book, page);
    StartDownload(FormatGetHighlightedTextUrl(session.userName, session.password, book, page),
                  REQUEST_HIGHLIGHTS, book, page);
}

void CHTMLTextView::StartDownload(std::string url, RequestTag tag, std::int32_t book,
                                  std::int32_t page) {
    // If the thread does not start, the record is freed on return.
    auto request = std::make_unique<PageRequest>();
    request->url = std::move(url);
    request->bodyKind = BodyText;
    request->notifyWindow = Handle();
    request->guardBook = book;
    request->guardPage = page;
    request->tag = tag;
    request->pageChange = m_pageChange;
    // Once started, the thread owns the record until it hands it back.
    if (StartServerRequestThread(request.get()))
        request.release();
}

LRESULT CHTMLTextView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_REQUEST_DONE: {
        const LRESULT result = OnRequestDone(wParam, lParam);
        Q_EMIT replyHandled();
        return result;
    }
    case WM_SAVE_CHANGES:
        return OnSaveChanges();
    default:
        return 0;
    }
}

LRESULT CHTMLTextView::OnRequestDone(WPARAM wParam, LPARAM lParam) {
    // Ours now, whatever becomes of it; deleting it frees its body too.
    std::unique_ptr<ServerRequest> record(reinterpret_cast<ServerRequest*>(lParam));
    // A null lParam and a record of another type both give null here.
    const auto* request = dynamic_cast<const PageRequest*>(record.get());
    if (request == nullptr)
        return 0;
    // Replies of a page already left, or of an earlier visit to this page.
    if (IsRequestStale(*request) || request->pageChange != m_pageChange)
        return 0;
    // A request that succeeded without a text body is reported as a failure too.
    const std::unique_ptr<char[]> body = wParam == 1 ? record->TakeTextBody() : nullptr;
    if (!body) {
        ReportFailure(*request, static_cast<RequestTag>(request->tag));
        return 0;
    }
    switch (request->tag) {
    case REQUEST_PAGE_TEXT:
        ShowPageText(body.get());
        break;
    case REQUEST_HIGHLIGHTS: {
        // If a save had to fetch the highlights itself, they are placed already and this reply is
        // dropped; otherwise each record would be placed or kept twice.
        std::vector<StoredHighlight> records = ReadHighlightReply(body.get());
        // Offsets only mean something in the text of their own page.
        if (!m_bPageLoaded)
            m_earlyHighlights = std::move(records);
        else if (!m_bStoredHighlightsPlaced)
            PlaceStoredHighlights(records);
        break;
    }
    default:
        break;
    }
    return 0;
}

// When the highlights fail first, a later text failure replaces their message; when the text fails
// first, failed highlights leave text empty and no signal is sent.
void CHTMLTextView::ReportFailure(const ServerRequest& request, RequestTag tag) {
    QString text;
    if (tag == REQUEST_PAGE_TEXT) {
        m_bPageTextFailed = true;
        text = RequestFailureText(IDS_PAGE_NOT_LOADED, request);
    } else if (!m_bPageTextFailed) {
        text = RequestFailureText(IDS_HIGHLIGHTS_NOT_LOADED, request);
    }
    if (!text.isEmpty())
        Q_EMIT statusMessage(text);
}

void CHTMLTextView::ShowPageText(const char* text) {
    // Highlights made on the old page after the change was asked for would
    // go with its runs; store them while they still refer to it.
    if (HighlightsModified())
        OnSaveChanges();
    // Trailing whitespace is cut off before layout: "<p>Hi\r\n" goes from 7 characters to 5. Text
    // of nothing but whitespace ends at length 0.
    std::size_t length = std::strlen(text);
    while (length > 0 && IsTrailingWhitespace(text[length - 1]))
        --length;
    LoadMarkup(text, static_cast<int>(std::min<std::size_t>(length, INT_MAX)));
    // The flag now speaks for the new page, which has no unsaved highlights yet; left set, the
    // next save would upload a page nobody marked.
    SetHighlightsModified(false);
    const SessionState& session = Session();
    m_bPageLoaded = true;
    // Later saves and fetches take their address from these two, so they may change only after the
    // old page's upload above.
    m_nLoadedBook = session.currentBook;
    m_nLoadedPage = session.currentPage;
    // The list and the flag are reset before early highlights are placed, since
    // PlaceStoredHighlights appends to the one and sets the other.
    m_keptHighlights.clear();
    m_bStoredHighlightsPlaced = false;
    if (m_pendingTarget && m_pendingTarget->book == m_nLoadedBook &&
        m_pendingTarget->page == m_nLoadedPage)
        ScrollToTarget(m_pendingTarget->name);
    // Dropped even when it named another page, so that an old link cannot scroll a page opened
    // later.
    m_pendingTarget.reset();
    if (m_earlyHighlights) {
        const std::vector<StoredHighlight> early = std::move(*m_earlyHighlights);
        // Moving the vector out leaves the optional engaged, so it has to be emptied explicitly.
        m_earlyHighlights.reset();
        PlaceStoredHighlights(early);
    }
}

void CHTMLTextView::PlaceStoredHighlights(const std::vector<StoredHighlight>& records) {
    // Each placed highlight repaints only its own rectangles: when the text
    // was painted already, the page is not painted over again.
    for (const StoredHighlight& record : records) {
        // AddHighlightAt is not asked about a negative or reversed range: a record from 10 to 5
        // goes straight to the kept ones.
        if (!IsDrawable(record) ||
            !AddHighlightAt(record.startOffset, record.endOffset, record.text))
            m_keptHighlights.push_back(record);
    }
    // Set for an empty reply too: a page without stored highlights needs no fetch before its
    // upload.
    m_bStoredHighlightsPlaced = true;
}

bool CHTMLTextView::FetchStoredHighlights() {
    const SessionState& session = Session();
    ServerRequest request;
    request.url = FormatGetHighlightedTextUrl(session.userName, session.password, m_nLoadedBook,
                                              m_nLoadedPage);
    request.bodyKind = BodyText;
    // No guard, because the session may already name the next page while this one still has to be
    // read.
    request.guardPage = NO_PAGE_GUARD;
    RequestResult result;
    {
        const WaitCursor wait;
        result = SendServerRequest(&request);
    }
    const std::unique_ptr<char[]> body = request.TakeTextBody();
    if (result != RequestOk || !body)
        return false;
    PlaceStoredHighlights(ReadHighlightReply(body.get()));
    return true;
}

LRESULT CHTMLTextView::OnSaveChanges() {
    if (!HighlightsModified())
        return 1;
    // The upload replaces everything the server holds for the page, so it
    // must carry the stored highlights too.
    if (!m_bStoredHighlightsPlaced && !FetchStoredHighlights())
        return 0;
    // Built after the fetch, which can add to both lists. With 3 highlights drawn and 1 record
    // kept, the upload carries 4.
    std::vector<StoredHighlight> records;
    records.reserve(Highlights().size() + m_keptHighlights.size());
    for (const HighlightRecord& highlight : Highlights())
        records.push_back({highlight.startOffset, highlight.endOffset, highlight.text});
    records.insert(records.end(), m_keptHighlights.begin(), m_keptHighlights.end());
    const std::string body = FormatHighlightUpload(records);

    const SessionState& session = Session();
    ServerRequest upload;
    upload.url = FormatSetHighlightedTextUrl(session.userName, session.password, m_nLoadedBook,
                                             m_nLoadedPage);
    upload.SetPostText(body.c_str(), static_cast<std::int32_t>(body.size()));
    upload.guardPage = NO_PAGE_GUARD;
    RequestResult result;
    {
        const WaitCursor wait;
        result = SendServerRequest(&upload);
    }
    if (result != RequestOk)
        return 0;
    // Cleared only after a successful upload, so that a failed one is tried again by the next
    // save.
    SetHighlightsModified(false);
    return 1;
}

void CHTMLTextView::OnLink(const std::string& linkText) {
    const std::optional<PageLink> link = ParsePageLink(linkText);
    if (!link)
        return;
    if (link->kind == PageLink::Picture) {
        SendMessage(MainWindow(), WM_SELECT_PICTURE, static_cast<WPARAM>(link->number), 0);
        return;
    }
    // The target is settled before WM_GOTO_PAGE goes out, since that message can start the page
    // change that uses it. A link without a target clears the one before.
    m_pendingTarget.reset();
    if (!link->target.empty()) {
        // Book 0 in a link means the current book. ShowPageText compares real book numbers, so in
        // book 3 the target is stored with 3, while the message below still passes 0.
        const std::int32_t book = link->book != 0 ? link->book : Session().currentBook.load();
        m_pendingTarget = PendingTarget{book, link->number, link->target};
    }
    SendMessage(MainWindow(), WM_GOTO_PAGE, static_cast<WPARAM>(link->number),
                static_cast<LPARAM>(link->book));
}
