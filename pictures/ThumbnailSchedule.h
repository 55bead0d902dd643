#pragma once

#include <cstddef>
#include <vector>

// Which thumbnails of the strip download their bitmaps and which keep them:
// only those near the visible part of the strip, so that what a page costs
// follows the strip's height and not the length of its picture list.
namespace ThumbnailSchedule {

// Where a picture window lies, in the viewport's coordinates (bottom one
// past the last pixel); the visible part is 0 to the viewport's height.
struct Span {
    int top = 0;
    int bottom = 0;
};

// Near: within one viewport height above or below the visible part, so a
// scroll of a page either way finds its pictures already on the way.
bool IsNearView(Span picture, int viewportHeight);

// The positions of the pictures near the view, in the order they should
// download: the visible ones first, top to bottom, then the others by how
// far they lie outside the visible part.
std::vector<std::size_t> DownloadOrder(const std::vector<Span>& pictures, int viewportHeight);

// The pictures whose bitmaps give way when the strip's budget has no room
// for the bitmap of the picture at candidate: those holding one (heldBytes
// not 0, one entry per picture) that lie farther from the visible part
// than the candidate, the farthest first. A picture never gives way to one
// as far or farther, so freeing for the budget cannot go round in circles.
std::vector<std::size_t> GiveWayOrder(const std::vector<Span>& pictures,
                                      const std::vector<std::size_t>& heldBytes,
                                      std::size_t candidate, int viewportHeight);

} // namespace ThumbnailSchedule
