#pragma once

#include "PixelRect.h"
#include "platform/WindowMessages.h"

#include <QString>
#include <memory>

class QImage;
class QPainter;
class QWidget;
struct BitmapReply;

// What a picture shows while its bitmap is on the way or after it failed:
// "Downloading..." or "Download error", centred in a white box with a black
// outline; a text wider than the box starts 2 pixels in and is clipped 4
// pixels inside the right and bottom edges.
void DrawDownloadStatus(QPainter& painter, const PixelRect& rect, bool downloading);

// Takes what a picture download's WM_REQUEST_DONE delivered: on success the
// bitmap and its pixels converted once for painting. Releases the record
// either way; false when the download failed, and failureText says why
// (the string subjectId with the record's reason; empty when the record
// gives none, or went stale).
bool TakeDownloadedPicture(WPARAM wParam, LPARAM lParam, std::unique_ptr<BitmapReply>& bitmap,
                           QImage& image, unsigned subjectId, QString& failureText);

// Puts text in the status bar of the main window that widget is in, as a
// status tip does; an empty text clears what a status tip put there.
void ShowInStatusBar(QWidget* widget, const QString& text);
