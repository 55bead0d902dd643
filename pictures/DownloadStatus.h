#pragma once

#include "DownloadedPicture.h"
#include "PixelRect.h"
#include "net/RequestFailure.h"
#include "platform/WindowMessages.h"

#include <QString>
#include <cstdint>
#include <memory>

class QPainter;

// What a picture shows while its bitmap is on the way or after it failed:
// "Downloading..." or "Download error", centred in a white box with a black
// outline; a text wider than the box starts 2 pixels in and is clipped 4
// pixels inside the right and bottom edges.
void DrawDownloadStatus(QPainter& painter, const PixelRect& rect, bool downloading);

// The size of a picture's bitmap as its header line gives it; 0 for none.
struct PictureSize {
    int width = 0;
    int height = 0;
};

// What a picture download delivered, taken over from its record: the
// picture, or why there is none.
struct TakenPicture {
    std::unique_ptr<DownloadedPicture> picture; // null when the download failed
    RequestFailure failure = FailureNone;       // the record's reason
    std::int32_t replyStatus = 0;
    bool notPromisedSize = false; // came whole, but not the size its header line gives

    // The failure in the words of subjectId (a string of the table with %1
    // for the reason); empty on success and for a download gone stale.
    QString FailureText(unsigned subjectId) const;
};

// Takes what a picture download's WM_REQUEST_DONE delivered and releases
// the record. The bitmap is converted once for painting and its own pixels
// freed. When promised gives a size, a bitmap that differs from it by more
// than PictureLimits::kSizeTolerance in either direction is refused.
TakenPicture TakeDownloadedPicture(WPARAM wParam, LPARAM lParam, PictureSize promised = {});
