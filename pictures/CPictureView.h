#pragma once

#include "PictureHeader.h"
#include "PixelRect.h"
#include "ThumbnailSchedule.h"
#include "platform/DocumentView.h"
#include "platform/MessageWindow.h"

#include <QAbstractScrollArea>
#include <cstddef>
#include <mutex>
#include <vector>

class CPictureWnd;
class CThumbnailWnd;
class QLabel;
struct ServerRequest;
struct ThumbnailRequest;

// The picture strip on the right: the pictures of the current page as a
// column of thumbnails, each as wide as the strip. On a page change it
// empties itself and asks the server for the page's picture headers on a
// worker thread; the reply becomes one thumbnail per bitmap picture, up to
// kMaxPicturesPerPage lines, and a last item says how many were left out
// (or that the list was cut at the reply's limit). It downloads the small
// versions of the thumbnails near the visible part, a few at a time, within
// a byte budget, and frees those that move far from it. The notice, a
// picture list that could not be loaded, and the first small picture of the
// page that could not, go to the main window's message pane through
// statusMessage until the page changes. It passes its pictures' note
// requests on to the main window and remembers whose note is open.
class CPictureView : public QAbstractScrollArea, public MessageWindow, public DocumentView {
    Q_OBJECT

public:
    static constexpr int kLeftMargin = 5;
    static constexpr int kRightMargin = 5;
    static constexpr int kPictureGap = 4; // above the first picture and between two
    static constexpr int kFirstChildId = 300;
    // Lines of a page's picture list read; the rest are counted, not shown.
    // A book page has a few dozen pictures at most, and every line read may
    // cost a window and a message box.
    static constexpr std::size_t kMaxPicturesPerPage = 100;
    // Small versions of the current page downloading at once: as many as
    // the connection keeps handles alive for, so each reuses a connection.
    static constexpr int kMaxDownloadsAtOnce = 4;
    // Downloads running in all, with those of pages already left (they stop
    // at their next chunk, or when the server stalls, at the time-out):
    // what bounds the worker threads while the user turns pages.
    static constexpr int kMaxDownloadsRunning = 3 * kMaxDownloadsAtOnce;
    // Bytes the thumbnails of the page may hold, with those their running
    // downloads may bring: beside the count near the view, what bounds a
    // page whose header lines make the windows flat. Real thumbnails take
    // 156 KiB at most, so 100 of them take a quarter of it.
    static constexpr std::size_t kMaxHeldBitmapBytes = 64u * 1024 * 1024;

    explicit CPictureView(QWidget* parent = nullptr);
    ~CPictureView() override;

    void OnInitialUpdate() override;
    void OnUpdate(DocumentView* sender, long hint, std::intptr_t hintObject) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Destroys every picture window.
    void ClearPictures();
    // Makes the window of one picture at the top of rect (a bitmap picture
    // only; others are announced and skipped) and moves rect below it;
    // returns the window's height.
    int AddPicture(const PictureHeader& header, PixelRect& rect);

    const std::vector<CPictureWnd*>& Pictures() const { return pictures; }
    CPictureWnd* CurrentPicture() const { return currentPicture; }
    // The height the strip scrolls over.
    int TotalHeight() const { return totalHeight; }
    int DownloadsRunning() const { return downloadsRunning; }
    int DownloadsOfThisPage() const { return downloadsOfThisPage; }
    // The last item of a page whose list was cut; null when none was.
    const QLabel* LeftOutNotice() const { return leftOutNotice; }
    // Bytes the thumbnails hold for their pictures.
    std::size_t HeldBitmapBytes() const;

Q_SIGNALS:
    // A text of the page shown for the main window's message pane; empty
    // takes back what the strip put there.
    void statusMessage(const QString& text);

protected:
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void ReadReply(WPARAM wParam, ServerRequest* request);
    void ShowStatus(const QString& text);
    // Puts the notice of a cut list at top; returns its height.
    int ShowLeftOutNotice(const QString& text, int top);
    void ClearLeftOutNotice();
    // Frees the bitmaps far from the view and starts the downloads near it.
    void UpdateDownloads();
    // Frees bitmaps farther from the view than the picture at candidate
    // until need more bytes fit the budget beside committed; false, freeing
    // none, when they would not.
    bool MakeRoom(std::size_t candidate, std::size_t need, std::size_t& committed,
                  const std::vector<ThumbnailSchedule::Span>& places);
    void StartDownload(CThumbnailWnd& thumbnail, std::size_t position);
    void ThumbnailDone(WPARAM wParam, ThumbnailRequest* request);
    void Layout(int width);
    void SetScrollSize(int total);
    bool Holds(const CPictureWnd* picture) const;
    LRESULT ForwardNoteMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void FocusPicture(int position);

    std::vector<CPictureWnd*> pictures; // owned; in reply order
    CPictureWnd* currentPicture = nullptr;
    int totalHeight = 0;
    QLabel* leftOutNotice = nullptr; // a child of the viewport
    // A small picture of the page shown failed, or the budget held one back,
    // and the status bar said so: once a page, not once a picture.
    bool pictureFailureShown = false;
    bool budgetNoticeShown = false;
    int downloadsRunning = 0;
    int downloadsOfThisPage = 0;
    // Counts emptyings, so a fill interrupted by a page change can tell.
    unsigned clearCount = 0;
    // Held while the list is emptied or filled; the filling thread may
    // take it again when a message box lets a page change run.
    std::recursive_mutex pictureListLock;
};
