#pragma once

#include "PixelRect.h"

class QPainter;

// What a picture shows while its bitmap is on the way or after it failed:
// "Downloading..." or "Download error", centred in a white box with a black
// outline; a text wider than the box starts 2 pixels in and is clipped 4
// pixels inside the right and bottom edges.
void DrawDownloadStatus(QPainter& painter, const PixelRect& rect, bool downloading);
