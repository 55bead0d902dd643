#include "DownloadStatus.h"

#include "net/BitmapReply.h"
#include "net/ServerRequest.h"
#include "page/RequestFailureText.h"
#include "platform/DialogUnits.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStatusTipEvent>
#include <QWidget>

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
    if (rect.Width() > 0 && rect.Height() > 0)
        painter.drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));

    const int x =
        textWidth < rect.Width() - 2 ? rect.left + (rect.Width() - textWidth) / 2 : rect.left + 2;
    const int y =
        textHeight < rect.Height() - 2 ? rect.top + (rect.Height() - textHeight) / 2 : rect.top + 2;
    const QRect clip(x, y, rect.right - 4 - x, rect.bottom - 4 - y);
    if (clip.width() > 0 && clip.height() > 0) {
        painter.setClipRect(clip, Qt::IntersectClip);
        painter.drawText(QRect(x, y, textWidth + 1, textHeight), Qt::AlignLeft | Qt::AlignTop,
                         text);
    }
    painter.restore();
}

bool TakeDownloadedPicture(WPARAM wParam, LPARAM lParam, std::unique_ptr<BitmapReply>& bitmap,
                           QImage& image, unsigned subjectId, QString& failureText) {
    auto* request = reinterpret_cast<ServerRequest*>(lParam);
    bool received = false;
    failureText.clear();
    if (wParam == 1 && request != nullptr) {
        bitmap = request->TakeBitmapReply();
        image = bitmap && bitmap->bitmap ? bitmap->bitmap->ToImage() : QImage();
        received = bitmap != nullptr;
    } else if (request != nullptr) {
        failureText = RequestFailureText(subjectId, *request);
    }
    ReleaseServerRequest(request);
    return received;
}

void ShowInStatusBar(QWidget* widget, const QString& text) {
    if (widget == nullptr)
        return;
    // Goes up the parents to the main window, which shows it.
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(widget, &tip);
}
