/*
 * Works out where the parts of a picture window go, by arithmetic on sizes alone, with no drawing
 * and no state. FittedBottom reserves the height that PictureRect, FrameBands and CaptionBand then
 * divide up, so they must be given the same shadow. In a window large enough for its parts, these
 * pieces cover the client area without gaps or overlap.
 */
#include "PictureFrameGeometry.h"

#include <algorithm>
#include <cmath>

namespace PictureFrameGeometry {

namespace {

PixelRect Fill(int x, int y, int width, int height) {
    return {x, y, x + width, y + height};
}

} // namespace

int ShadowSizeFor(int availableWidth) {
    // A negative width would give the square root no real result to convert. A width of 600 gives
    // sqrt(120) = 10.95, so 10.
    if (availableWidth <= 0)
        return 0;
    return static_cast<int>(std::sqrt(availableWidth * 0.2));
}

int FittedBottom(const PixelRect& rect, double aspectRatio, int shadow) {
    const int width = rect.Width() - shadow;
    // Written as a negation so that a NaN proportion is caught too.
    if (width <= 0 || !(aspectRatio > 0.0))
        return rect.top;
    // Bounded while still a double, since a tiny aspectRatio gives a height no int can hold. Width
    // 110, shadow 10 and ratio 0.05 ask for 2000 and get 1600, so the bottom is top + 1600 + 14 +
    // 10 + 3.
    const double height = std::min(
        {width / aspectRatio, width * double{kMaxHeightPerWidth}, double{kMaxPictureHeight}});
    return rect.top + static_cast<int>(height) + kCaptionHeight + shadow + kTopStrip;
}

// Both states give the same width and height, so pressing moves the picture without rescaling it.
PixelRect PictureRect(int width, int height, bool selected, int shadow) {
    if (selected)
        return {shadow, shadow + kTopStrip, width, height - kCaptionHeight};
    return {0, kTopStrip, width - shadow, height - shadow - kCaptionHeight};
}

bool UsesSmallMarker(const PixelRect& pictureRect) {
    return pictureRect.Width() < kLargeMarkerThreshold ||
           pictureRect.Height() < kLargeMarkerThreshold;
}

PixelRect MarkerRect(const PixelRect& pictureRect, bool smallMarker) {
    const int size = smallMarker ? kSmallMarkerSize : kLargeMarkerSize;
    const int top = pictureRect.top - kTopStrip;
    return {pictureRect.right - size, top, pictureRect.right, top + size};
}

std::vector<Band> FrameBands(int width, int height, bool selected, int shadow) {
    const int captionTop = height - kCaptionHeight;
    if (selected) {
        return {
            {Fill(0, 0, width, shadow + kTopStrip), BandColour::White},
            {Fill(0, shadow + kTopStrip, shadow, captionTop - shadow - kTopStrip),
             BandColour::White},
        };
    }
    // The white squares at the two ends of the shadow make it start one shadow size in from the
    // window's corners.
    return {
        {Fill(0, 0, width, kTopStrip), BandColour::White},
        {Fill(width - shadow, kTopStrip, shadow, shadow), BandColour::White},
        {Fill(width - shadow, shadow + kTopStrip, shadow, captionTop - shadow - kTopStrip),
         BandColour::Grey},
        {Fill(0, captionTop - shadow, shadow, shadow), BandColour::White},
        {Fill(shadow, captionTop - shadow, width - 2 * shadow, shadow), BandColour::Grey},
    };
}

PixelRect CaptionBand(int width, int height) {
    return Fill(0, height - kCaptionHeight, width, kCaptionHeight);
}

} // namespace PictureFrameGeometry
