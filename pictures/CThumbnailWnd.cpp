/*
 * Keeps the small bitmap of one picture and opens its large view on selection. A state decides
 * what is painted and whether a download may start: Waiting, Downloading, then Shown or Failed,
 * and back to Waiting when the bitmap is dropped. The owner starts the downloads and passes the
 * results to TakeDownload. The large dialog belongs to the window until it is deselected or
 * detached; a detached one outlives the window.
 */
#include "CThumbnailWnd.h"

#include "CLargePictureDlg.h"
#include "CPicturePropertiesDlg.h"
#include "PictureLimits.h"
#include "platform/DeviceIndependentBitmap.h"
#include "platform/MessageBox.h"
#include "res/StringTable.h"

#include <QPainter>
#include <algorithm>
#include <new>

namespace {

// Reads four bytes, lowest first, whatever the machine's byte order: 64, 1, 0, 0 gives 64 + 256 =
// 320. A header too short for the field gives 0.
int InfoField(const DownloadedPicture& picture, std::size_t offset) {
    if (picture.infoHeader.size() < offset + 4)
        return 0;
    const std::uint8_t* field = picture.infoHeader.data() + offset;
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
    // Set before the base Create, which fits the rectangle with it. The casts avoid integer
    // division: 100 by 200 gives 0.5, not 0. A missing width or height also gives 0.5.
    aspectRatio =
        header.smallWidth != 0 && header.smallHeight != 0
            ? static_cast<float>(header.smallWidth) / static_cast<float>(header.smallHeight)
            : 0.5f;
    smallSize = {header.smallWidth, header.smallHeight};
    largeSize = header.largeSize;
    largeWidth = header.largeWidth;
    largeHeight = header.largeHeight;
    return CPictureWnd::Create(header, rect, parentWidget, parentWindow, childId);
}

void CThumbnailWnd::DestroyWindow() {
    picture.reset();
    if (largeDialog != nullptr) {
        largeDialog->Detach();
        // Cleared so that the destructor does not detach the same dialog again, which may have
        // deleted itself by then.
        largeDialog = nullptr;
    }
    CPictureWnd::DestroyWindow();
}

void CThumbnailWnd::DownloadNotStarted() {
    // Failed is not Waiting, so WantsBitmap stays false and the strip does not keep retrying.
    state = State::Failed;
    update();
}

QString CThumbnailWnd::TakeDownload(WPARAM wParam, LPARAM lParam) {
    // smallSize goes along so that a bitmap of another size is refused. A null picture is what
    // marks failure.
    TakenPicture taken = TakeDownloadedPicture(wParam, lParam, smallSize);
    picture = std::move(taken.picture);
    state = picture ? State::Shown : State::Failed;
    // The box says "Download error"; the reason is there for a pointer
    // that rests on it.
    setToolTip(taken.FailureText(IDS_THIS_PICTURE_NOT_LOADED));
    update();
    return taken.FailureText(IDS_PICTURE_NOT_LOADED);
}

std::size_t CThumbnailWnd::ExpectedBytes() const {
    using PictureLimits::kSizeTolerance;
    std::uint64_t painted = PictureLimits::kMaxSmallBitmapBytes;
    // Without both sizes the full cap stands. Otherwise it is four bytes per pixel with the
    // tolerance added to each side, widened to 64 bits before multiplying because large header
    // values would overflow an int.
    if (smallSize.width > 0 && smallSize.height > 0) {
        const std::uint64_t width = static_cast<std::uint64_t>(smallSize.width) + kSizeTolerance;
        const std::uint64_t height = static_cast<std::uint64_t>(smallSize.height) + kSizeTolerance;
        painted = std::min(painted, 4 * width * height);
    }
    return static_cast<std::size_t>(painted) + DeviceIndependentBitmap::kInfoHeaderSize;
}

void CThumbnailWnd::OnRequestDone(WPARAM wParam, LPARAM lParam) {
    TakeDownload(wParam, lParam);
}

void CThumbnailWnd::DropBitmap() {
    // A running download must keep its state, or WantsBitmap would allow a second one beside it; a
    // failed one stays failed.
    if (state != State::Shown)
        return;
    picture.reset();
    state = State::Waiting;
}

void CThumbnailWnd::DrawPicture(QPainter& painter, const PixelRect& rect) {
    if (state != State::Shown) {
        // Waiting and Downloading look the same here; the flag sets only Failed apart.
        DrawDownloadStatus(painter, rect, state != State::Failed);
        return;
    }
    // DestroyWindow frees the bitmap without changing the state, so Shown alone does not prove
    // there is one.
    if (!picture || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    painter.drawImage(rect.ToQRect(), picture->image);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen outlines one pixel more than the rectangle's size: 99 wide covers 100.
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
    // Reached when the server has no large version or when opening it failed; the same dialog then
    // opens for the small one.
    if (!opened) {
        // Without the small version the proportions are unknown (0).
        const int width = picture ? picture->image.width() : 0;
        const int height = picture ? picture->image.height() : 0;
        largeDialog->OpenPicture(this, Book(), Page(), PictureIndex(), Caption(), false, width,
                                 height);
    }
}

void CThumbnailWnd::OnDeselect() {
    // Null when the dialog could not be allocated or was already detached.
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
    // Without a bitmap the three thumbnail fields keep the dialog's own initial values.
    if (state == State::Shown && picture) {
        dialog->thumbnailWidth = bytes(InfoField(*picture, DeviceIndependentBitmap::kWidthOffset));
        dialog->thumbnailHeight =
            bytes(InfoField(*picture, DeviceIndependentBitmap::kHeightOffset));
        dialog->thumbnailSize =
            bytes(InfoField(*picture, DeviceIndependentBitmap::kImageSizeOffset));
    }
    dialog->largeWidth = bytes(largeWidth);
    dialog->largeHeight = bytes(largeHeight);
    dialog->largeSize = bytes(largeSize);
    dialog->DoDataExchange();
    return dialog;
}

void CThumbnailWnd::ShowProperties() {
    // The temporary owns the dialog until DoModal returns. OnCommand's BusyScope keeps this window
    // alive meanwhile.
    MakePropertiesDialog()->DoModal();
}
