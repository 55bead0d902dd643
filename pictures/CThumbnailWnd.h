#pragma once

#include "CPictureWnd.h"
#include "DownloadStatus.h"

#include <cstddef>
#include <memory>

class CLargePictureDlg;
class CPicturePropertiesDlg;

// The picture window of the strip: draws the small version of its picture
// stretched with a thin black frame; selecting it opens the large view (the
// large version when the server has one), deselecting closes it. The strip
// downloads the small version when the window comes near the visible part
// and hands it over, and takes it back when the window leaves again. A
// small version that is not the size its header line gives is refused.
class CThumbnailWnd : public CPictureWnd {
    Q_OBJECT

public:
    CThumbnailWnd();
    ~CThumbnailWnd() override;

    bool Create(const PictureHeader& header, PixelRect& rect, QWidget* parentWidget,
                WindowHandle parentWindow, int childId) override;
    // Frees the bitmap; an open large view is detached and stays open.
    void DestroyWindow() override;

    // The Properties dialog of this picture, filled in and not yet shown.
    std::unique_ptr<CPicturePropertiesDlg> MakePropertiesDialog() const;

    // No bitmap, no download running and none failed: the strip may start one.
    bool WantsBitmap() const { return state == State::Waiting; }
    // The strip started the download of the small version, or could not.
    void DownloadStarted() { state = State::Downloading; }
    void DownloadNotStarted();
    // What the download's WM_REQUEST_DONE delivered (the record is released);
    // a failed one gives its reason as the window's tooltip. Returns what the
    // status bar says of a failure (IDS_PICTURE_NOT_LOADED); empty for none.
    QString TakeDownload(WPARAM wParam, LPARAM lParam);
    // Frees the bitmap of a window far from the view; it waits for another.
    void DropBitmap();
    // Bytes the window holds for its picture; 0 without one.
    std::size_t HeldBytes() const { return picture ? picture->HeldBytes() : 0; }
    // The most a download of the small version can leave the window
    // holding: what its header line's size allows, within the small cap.
    std::size_t ExpectedBytes() const;

    bool IsDownloading() const { return state == State::Downloading; }
    bool DownloadFailed() const { return state == State::Failed; }
    // The downloaded small version; null while there is none.
    const DownloadedPicture* Bitmap() const { return picture.get(); }
    CLargePictureDlg* LargeDialog() const { return largeDialog; }

protected:
    void OnSelect() override;
    void OnDeselect() override;
    void DrawPicture(QPainter& painter, const PixelRect& rect) override;
    void OnRequestDone(WPARAM wParam, LPARAM lParam) override;
    void ShowProperties() override;

private:
    enum class State { Waiting, Downloading, Shown, Failed };

    std::unique_ptr<DownloadedPicture> picture;
    State state = State::Waiting;
    PictureSize smallSize; // as the header line gives it
    int largeSize = 0;
    int largeWidth = 0;
    int largeHeight = 0;
    // Owned while attached; a detached view deletes itself when it closes.
    CLargePictureDlg* largeDialog = nullptr;
};
