/*
 * Paints the box that stands in for a picture and turns a finished download's message into a
 * TakenPicture. TakeDownloadedPicture gets the record from lParam and passes a delivered reply to
 * TakeBitmap, which checks the size and converts the pixels; for a failed download it copies the
 * reason instead. FailureText words that reason from the copied fields alone, so it still works
 * once the record has been released.
 */
#include "DownloadStatus.h"

#include "PictureLimits.h"
#include "net/BitmapReply.h"
#include "net/ServerRequest.h"
#include "page/RequestFailureText.h"
#include "platform/DialogUnits.h"
#include "res/StringTable.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <new>

void DrawDownloadStatus(QPainter& painter, const PixelRect& rect, bool downloading) {
    const QString text =
        downloading ? QStringLiteral("Downloading...") : QStringLiteral("Download error");
    painter.save();
    painter.setFont(DialogUnits::DialogFont());
    const QFontMetrics metrics(painter.font());
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();

    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // The one-pixel outline falls one pixel beyond the size given to drawRect, hence the - 1: a
    // box 100 wide passes 99 and covers exactly its 100 columns.
    if (rect.Width() > 0 && rect.Height() > 0)
        painter.drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));

    // Centres only a text that fits between the outlines: in a box 100 wide, a text of 60 starts
    // at left + 20, one of 98 at left + 2.
    const int x =
        textWidth < rect.Width() - 2 ? rect.left + (rect.Width() - textWidth) / 2 : rect.left + 2;
    const int y =
        textHeight < rect.Height() - 2 ? rect.top + (rect.Height() - textHeight) / 2 : rect.top + 2;
    // In a box 6 pixels wide x is at least left + 2, so no clip width is left and only the box is
    // drawn.
    const QRect clip(x, y, rect.right - 4 - x, rect.bottom - 4 - y);
    if (clip.width() > 0 && clip.height() > 0) {
        painter.setClipRect(clip, Qt::IntersectClip);
        painter.drawText(QRect(x, y, textWidth + 1, textHeight), Qt::AlignLeft | Qt::AlignTop,
                         text);
    }
    painter.restore();
}

QString TakenPicture::FailureText(unsigned subjectId) const {
    if (picture)
        return {};
    // Comes first because TakeBitmap leaves failure at FailureNone when it refuses a size.
    if (notPromisedSize)
        return LoadStringResource(subjectId).arg(LoadStringResource(IDS_REASON_NOT_HEADER_SIZE));
    ServerRequest record; // the reason's fields, for the one wording of them
    record.failure = failure;
    record.replyStatus = replyStatus;
    return RequestFailureText(subjectId, record);
}

namespace {

bool IsPromisedSize(const DeviceIndependentBitmap& bitmap, PictureSize promised) {
    if (promised.width == 0 || promised.height == 0)
        return true; // the line gives none: the window took proportions of its own
    // The subtraction is done in 64 bits, so no promised value can overflow it. With a tolerance
    // of 1, a promised 200 accepts 199 to 201.
    return std::abs(static_cast<long long>(bitmap.Width()) - promised.width) <=
               PictureLimits::kSizeTolerance &&
           std::abs(static_cast<long long>(bitmap.Height()) - promised.height) <=
               PictureLimits::kSizeTolerance;
}

// Converts the delivered bitmap and lets its pixel memory go; fills in why
// when there is no picture.
void TakeBitmap(std::unique_ptr<BitmapReply> reply, PictureSize promised, TakenPicture& taken) {
    if (!reply || !reply->bitmap) {
        taken.failure = FailureUnreadable;
        return;
    }
    if (!IsPromisedSize(*reply->bitmap, promised)) {
        taken.notPromisedSize = true;
        return;
    }
    auto picture = std::unique_ptr<DownloadedPicture>(new (std::nothrow) DownloadedPicture());
    if (picture == nullptr) {
        taken.failure = FailureOutOfMemory;
        return;
    }
    try {
        // Keeps the header without the colour table: a block of 1064 bytes gives 40, and a shorter
        // block is copied whole rather than read past its end.
        const std::size_t kept = std::min<std::size_t>(reply->infoBlock.size(),
                                                       DeviceIndependentBitmap::kInfoHeaderSize);
        picture->infoHeader.assign(reply->infoBlock.begin(), reply->infoBlock.begin() + kept);
    } catch (const std::bad_alloc&) {
        taken.failure = FailureOutOfMemory;
        return;
    }
    // ToImage reports no error of its own here; a null image is the only sign of failure and
    // counts as lack of memory.
    picture->image = reply->bitmap->ToImage();
    if (picture->image.isNull()) {
        taken.failure = FailureOutOfMemory;
        return;
    }
    // Set last, so each early return above leaves picture null.
    taken.picture = std::move(picture);
}

} // namespace

TakenPicture TakeDownloadedPicture(WPARAM wParam, LPARAM lParam, PictureSize promised) {
    auto* request = reinterpret_cast<ServerRequest*>(lParam);
    TakenPicture taken;
    if (request == nullptr) {
        taken.failure = FailureUnreadable;
        return taken;
    }
    if (wParam == 1) {
        TakeBitmap(request->TakeBitmapReply(), promised, taken);
    } else {
        taken.failure = request->failure;
        taken.replyStatus = request->replyStatus;
    }
    // Must follow both branches, which still read from the record. It is released here on success
    // and failure alike, so the caller must not use lParam again.
    ReleaseServerRequest(request);
    return taken;
}
