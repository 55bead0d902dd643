#pragma once

#include "CPictureWnd.h"

#include <QImage>
#include <memory>

struct BitmapReply;
class CLargePictureDlg;
class CPicturePropertiesDlg;

// The picture window of the strip: downloads the small version of its
// picture when it is created and draws it stretched with a thin black
// frame; selecting it opens the large view (the large version when the
// server has one), deselecting closes it.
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

    bool IsDownloading() const { return downloading; }
    bool DownloadFailed() const { return downloadFailed; }
    const BitmapReply* Bitmap() const { return bitmap.get(); }
    CLargePictureDlg* LargeDialog() const { return largeDialog; }

protected:
    void OnSelect() override;
    void OnDeselect() override;
    void DrawPicture(QPainter& painter, const PixelRect& rect) override;
    void OnRequestDone(WPARAM wParam, LPARAM lParam) override;
    void ShowProperties() override;

private:
    std::unique_ptr<BitmapReply> bitmap;
    QImage image; // the bitmap's pixels, converted once for painting
    bool downloading = false;
    bool downloadFailed = true;
    int largeSize = 0;
    int largeWidth = 0;
    int largeHeight = 0;
    // Owned while attached; a detached view deletes itself when it closes.
    CLargePictureDlg* largeDialog = nullptr;
};
