#pragma once

#include "PixelRect.h"
#include "platform/WindowMessages.h"

#include <memory>

class QImage;
class QPainter;
struct BitmapReply;

// What a picture shows while its bitmap is on the way or after it failed:
// "Downloading..." or "Download error", centred in a white box with a black
// outline; a text wider than the box starts 2 pixels in and is clipped 4
// pixels inside the right and bottom edges.
void DrawDownloadStatus(QPainter& painter, const PixelRect& rect, bool downloading);

// Takes what a picture download's WM_REQUEST_DONE delivered: on success the
// bitmap and its pixels converted once for painting. Releases the record
// either way; false when the download failed.
bool TakeDownloadedPicture(WPARAM wParam, LPARAM lParam, std::unique_ptr<BitmapReply>& bitmap,
                           QImage& image);
