#pragma once

#include "PixelRect.h"

#include <vector>

// Where a picture window draws its parts. Every picture window shares one
// shadow size (the strip sets it from its width); the caption band and the
// white strip above a raised picture never change.
namespace PictureFrameGeometry {

constexpr int kCaptionHeight = 14;
constexpr int kTopStrip = 3;
constexpr int kSmallMarkerSize = 16;
constexpr int kLargeMarkerSize = 32;
// A picture area under this many pixels wide or high gets the small marker.
constexpr int kLargeMarkerThreshold = 48;
// The proportions come from the server: a picture area is at most this many
// times as high as wide, and never higher than a window can be.
constexpr int kMaxHeightPerWidth = 16;
constexpr int kMaxPictureHeight = 1 << 24;

// The shadow size for the width the strip has for its windows:
// trunc(sqrt(width * 0.2)), and 0 for a strip narrower than its margins.
int ShadowSizeFor(int availableWidth);

// The rectangle's bottom for a picture of the given proportions (width per
// height) filling its width: picture height plus caption band, shadow and
// top strip; a rectangle no wider than the shadow gets no height at all.
// The picture's height is bounded by kMaxHeightPerWidth and kMaxPictureHeight.
int FittedBottom(const PixelRect& rect, double aspectRatio, int shadow);

// The picture area of a window whose client area is width x height: raised
// below the top strip with the shadow right and below, or pressed, moved
// right and down by the shadow.
PixelRect PictureRect(int width, int height, bool selected, int shadow);

bool UsesSmallMarker(const PixelRect& pictureRect);

// Where the note marker is drawn, and its hot spot: the top right corner of
// the picture, starting 3 pixels above it.
PixelRect MarkerRect(const PixelRect& pictureRect, bool smallMarker);

enum class BandColour { White, Grey };
struct Band {
    PixelRect rect;
    BandColour colour;
    friend bool operator==(const Band&, const Band&) = default;
};

// The solid fills around the picture, in drawing order; the caption band
// comes after the picture and its marker and is not among them.
std::vector<Band> FrameBands(int width, int height, bool selected, int shadow);

PixelRect CaptionBand(int width, int height);

} // namespace PictureFrameGeometry
