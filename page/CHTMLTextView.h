#pragma once

#include "CHTMLView.h"
#include "StoredHighlights.h"
#include "platform/DocumentView.h"
#include "platform/MessageWindow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ServerRequest;

// The page pane of the main window: the page view with the server side.
// When the current page changes it saves the highlights made on the page it
// leaves, downloads the new page's text and its highlights on two workers at
// once, lays the text out when it arrives and places the highlights by their
// character offsets; on WM_SAVE_CHANGES it uploads the page's highlights;
// links send WM_GOTO_PAGE or WM_SELECT_PICTURE to the main window. A
// download that fails says why through statusMessage.
//
// Everything here runs on the user-interface thread; the workers only hand
// their finished records over through WM_REQUEST_DONE.
class CHTMLTextView : public CHTMLView, public MessageWindow, public DocumentView {
    Q_OBJECT

public:
    // The tags of this view's downloads, kept in their records.
    enum RequestTag : std::int32_t {
        REQUEST_PAGE_TEXT = 1,
        REQUEST_HIGHLIGHTS = 2,
    };

    explicit CHTMLTextView(QWidget* parent = nullptr,
                           std::unique_ptr<TextMeasurer> measurer = nullptr);
    ~CHTMLTextView() override;

    // hint: the page of the current book to show; hintObject: 0 when there
    // is nothing to load (the initial update too).
    void OnUpdate(DocumentView* sender, long hint, std::intptr_t hintObject) override;
    // WM_REQUEST_DONE (the view's downloads) and WM_SAVE_CHANGES (nonzero
    // when nothing was lost).
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The text of the requested page has arrived and is laid out.
    bool PageLoaded() const { return m_bPageLoaded; }
    // The page on display, which a save refers to: set when its text arrives.
    int LoadedBook() const { return m_nLoadedBook; }
    int LoadedPage() const { return m_nLoadedPage; }
    // Stored records of the page on display whose offsets lie beyond its
    // text: not drawn, and written back unchanged by the next upload.
    const std::vector<StoredHighlight>& KeptHighlights() const { return m_keptHighlights; }
    // The stored highlights of the page on display have arrived and are placed.
    bool StoredHighlightsPlaced() const { return m_bStoredHighlightsPlaced; }

Q_SIGNALS:
    // After each of the view's finished downloads was handled, whether its
    // reply was used or dropped.
    void replyHandled();
    // What the status bar should say of the page asked for: why its text or
    // its highlights could not be loaded; empty when there is nothing to
    // say (a new page is on its way).
    void statusMessage(const QString& text);

protected:
    void OnLink(const std::string& linkText) override;

private:
    LRESULT OnRequestDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnSaveChanges();
    void StartDownload(std::string url, RequestTag tag, std::int32_t book, std::int32_t page);
    void ShowPageText(const char* text);
    // Tells the status bar why a download of the page asked for failed; a
    // failed text outweighs failed highlights.
    void ReportFailure(const ServerRequest& request, RequestTag tag);
    // Places the stored highlights of the page on display; records beyond
    // its text are kept.
    void PlaceStoredHighlights(const std::vector<StoredHighlight>& records);
    // Downloads the stored highlights of the page on display now, on this
    // thread, and places them. False when they could not be had.
    bool FetchStoredHighlights();

    bool m_bPageLoaded = false;
    std::int32_t m_nLoadedBook = 0;
    std::int32_t m_nLoadedPage = -2;

    // Counts page changes; only replies of the latest one are used, so two
    // visits to the same page never mix their replies.
    std::uint64_t m_pageChange = 0;
    // A highlights reply of the latest page change that came before the
    // page's text; placed once the text is laid out.
    std::optional<std::vector<StoredHighlight>> m_earlyHighlights;
    // The text of the latest page change could not be loaded.
    bool m_bPageTextFailed = false;
    // The stored highlights of the page on display have been placed, so an
    // upload may replace them.
    bool m_bStoredHighlightsPlaced = false;
    std::vector<StoredHighlight> m_keptHighlights;
    // A followed link named a place on the page it leads to: shown at the
    // top once that page's text is laid out.
    struct PendingTarget {
        std::int32_t book = 0;
        std::int32_t page = 0;
        std::string name;
    };
    std::optional<PendingTarget> m_pendingTarget;
};
