#pragma once

#include "DownloadedPicture.h"
#include "PixelRect.h"
#include "platform/MessageWindow.h"

#include <QDialog>
#include <memory>

class CPictureWnd;
class QFrame;

// The large view of a picture: a resizable window titled with the caption
// that downloads one version of the picture on a worker thread and draws
// it stretched over the whole window. It keeps the picture's proportions
// when it opens and while its frame is dragged. A failed download shows
// "Download error", with the reason as its tooltip and in the main window's
// status bar (WM_PICTURE_MESSAGE to MainWindow()). A picture larger than the
// library's versions can be is refused as it starts to arrive. Closing it deselects the thumbnail
// that opened it, which destroys it; once that thumbnail is gone (detached), closing it deletes it.
class CLargePictureDlg : public QDialog, public MessageWindow {
    Q_OBJECT

public:
    static constexpr int IDD = 150;
    static constexpr int PICTURE_CONTROL = 1000;

    CLargePictureDlg();
    ~CLargePictureDlg() override;

    // Opens the window (once; a second call reuses it) over the owner and
    // starts the download of the large or the small version. Width and
    // height give the proportions; 0 means unknown.
    bool OpenPicture(CPictureWnd* owner, int book, int page, int index, const QString& caption,
                     bool large, int width, int height);
    // The thumbnail is going: the view stays open on its own.
    void Detach();
    void DestroyWindow();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The window rectangle a drag from before to proposed ends in.
    PixelRect SizedGeometry(const PixelRect& before, const PixelRect& proposed) const;

    CPictureWnd* Owner() const { return owner; }
    float AspectRatio() const { return aspectRatio; }
    bool IsDownloading() const { return downloading; }
    bool DownloadFailed() const { return downloadFailed; }
    // The downloaded picture; null while there is none.
    const DownloadedPicture* Bitmap() const { return picture.get(); }
    QFrame* PictureControl() const { return pictureControl; }

public Q_SLOTS:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void OnInitDialog();
    void OnRequestDone(WPARAM wParam, LPARAM lParam);
    void PaintPicture();
    void SetFrameGeometry(const PixelRect& frame);

    CPictureWnd* owner = nullptr;
    float aspectRatio = 0.5f;
    bool downloading = false;
    bool downloadFailed = false;
    bool created = false;
    std::unique_ptr<DownloadedPicture> picture;
    QFrame* pictureControl = nullptr;
    // The window rectangle as last seen, to tell which edge a drag moves.
    PixelRect lastFrame;
    bool settingGeometry = false;
};
