#include "CThumbnailWnd.h"

#include "CLargePictureDlg.h"
#include "CPicturePropertiesDlg.h"
#include "DownloadStatus.h"
#include "net/BitmapReply.h"
#include "platform/MessageBox.h"
#include "res/StringTable.h"

#include <QPainter>
#include <new>

namespace {

int InfoField(const BitmapReply& reply, std::size_t offset) {
    if (reply.infoBlock.size() < offset + 4)
        return 0;
    const std::uint8_t* field = reply.infoBlock.data() + offset;
    return static_cast<int>(static_cast<std::uint32_t>(field[0]) | (field[1] << 8) |
                            (field[2] << 16) | (static_cast<std::uint32_t>(field[3]) << 24));
}

} // namespace

CThumbnailWnd::CThumbnailWnd() = default;

CThumbnailWnd::~CThumbnailWnd() {
    // Destroyed without DestroyWindow (the strip always calls it first).
    if (largeDialog != nullptr)
        largeDialog->Detach();
}

bool CThumbnailWnd::Create(const PictureHeader& header, PixelRect& rect, QWidget* parentWidget,
                           WindowHandle parentWindow, int childId) {
    aspectRatio =
        header.smallWidth != 0 && header.smallHeight != 0
            ? static_cast<float>(header.smallWidth) / static_cast<float>(header.smallHeight)
            : 0.5f;
    largeSize = header.largeSize;
    largeWidth = header.largeWidth;
    largeHeight = header.largeHeight;
    return CPictureWnd::Create(header, rect, parentWidget, parentWindow, childId);
}

void CThumbnailWnd::DestroyWindow() {
    bitmap.reset();
    image = QImage();
    if (largeDialog != nullptr) {
        largeDialog->Detach();
        largeDialog = nullptr;
    }
    CPictureWnd::DestroyWindow();
}

void CThumbnailWnd::DownloadNotStarted() {
    state = State::Failed;
    update();
}

void CThumbnailWnd::TakeDownload(WPARAM wParam, LPARAM lParam) {
    QString failure;
    state =
        TakeDownloadedPicture(wParam, lParam, bitmap, image, IDS_THIS_PICTURE_NOT_LOADED, failure)
            ? State::Shown
            : State::Failed;
    // The box says "Download error"; the reason is there for a pointer
    // that rests on it.
    setToolTip(failure);
    update();
}

void CThumbnailWnd::OnRequestDone(WPARAM wParam, LPARAM lParam) {
    TakeDownload(wParam, lParam);
}

void CThumbnailWnd::DropBitmap() {
    if (state != State::Shown)
        return;
    bitmap.reset();
    image = QImage();
    state = State::Waiting;
}

void CThumbnailWnd::DrawPicture(QPainter& painter, const PixelRect& rect) {
    if (state != State::Shown) {
        DrawDownloadStatus(painter, rect, state != State::Failed);
        return;
    }
    if (!bitmap || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    painter.drawImage(rect.ToQRect(), image);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
}

void CThumbnailWnd::OnSelect() {
    largeDialog = new (std::nothrow) CLargePictureDlg();
    if (largeDialog == nullptr) {
        ShowMessageBox(this, IDS_NOT_ENOUGH_MEMORY);
        return;
    }
    bool opened = false;
    if (largeSize != 0) {
        opened = largeDialog->OpenPicture(this, Book(), Page(), PictureIndex(), Caption(), true,
                                          largeWidth, largeHeight);
    }
    if (!opened) {
        // Without the small version the proportions are unknown (0).
        const bool present = bitmap && bitmap->bitmap;
        const int width = present ? bitmap->bitmap->Width() : 0;
        const int height = present ? bitmap->bitmap->Height() : 0;
        largeDialog->OpenPicture(this, Book(), Page(), PictureIndex(), Caption(), false, width,
                                 height);
    }
}

void CThumbnailWnd::OnDeselect() {
    if (largeDialog == nullptr)
        return;
    largeDialog->DestroyWindow();
    delete largeDialog;
    largeDialog = nullptr;
}

std::unique_ptr<CPicturePropertiesDlg> CThumbnailWnd::MakePropertiesDialog() const {
    auto dialog = std::make_unique<CPicturePropertiesDlg>(window());
    const auto bytes = [](int value) { return QStringLiteral("%1 bytes").arg(value); };
    dialog->fileType = QStringLiteral("Bitmap");
    if (state == State::Shown && bitmap) {
        dialog->thumbnailWidth = bytes(InfoField(*bitmap, DeviceIndependentBitmap::kWidthOffset));
        dialog->thumbnailHeight = bytes(InfoField(*bitmap, DeviceIndependentBitmap::kHeightOffset));
        dialog->thumbnailSize =
            bytes(InfoField(*bitmap, DeviceIndependentBitmap::kImageSizeOffset));
    }
    dialog->largeWidth = bytes(largeWidth);
    dialog->largeHeight = bytes(largeHeight);
    dialog->largeSize = bytes(largeSize);
    dialog->DoDataExchange();
    return dialog;
}

void CThumbnailWnd::ShowProperties() {
    MakePropertiesDialog()->DoModal();
}
