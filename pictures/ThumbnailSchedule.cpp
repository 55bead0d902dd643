/*
 * Decides from positions alone which pictures should download and which held bitmaps give way to
 * another. DistanceFromView ranks the pictures for both orders, while IsNearView limits only the
 * downloads. Nothing is remembered between calls, so the results hold just for the positions
 * passed in, and the returned numbers are indexes into that list.
 */
#include "ThumbnailSchedule.h"

#include <algorithm>

namespace ThumbnailSchedule {

namespace {

// Pixels between a picture and the visible part; 0 when it shows.
long long DistanceFromView(Span picture, int viewportHeight) {
    // Since bottom is one past the last pixel, a picture ending at 0 is already out of view, at
    // distance 1. So is one whose top is 400 in a viewport of 400.
    if (picture.bottom <= 0)
        return 0LL - picture.bottom + 1;
    if (picture.top >= viewportHeight)
        return 1LL + picture.top - viewportHeight;
    return 0;
}

} // namespace

bool IsNearView(Span picture, int viewportHeight) {
    const long long height = std::max(viewportHeight, 0);
    // A window without height still has a place: it counts as one pixel.
    const long long bottom = std::max(picture.bottom, picture.top + 1);
    // For a viewport of 400, a picture is near when its bottom is above -400 in value and its top
    // is under 800.
    return bottom > -height && picture.top < 2 * height;
}

std::vector<std::size_t> DownloadOrder(const std::vector<Span>& pictures, int viewportHeight) {
    std::vector<std::size_t> order;
    for (std::size_t position = 0; position < pictures.size(); ++position) {
        if (IsNearView(pictures[position], viewportHeight))
            order.push_back(position);
    }
    // Visible pictures all have distance 0, so the stable sort is what keeps them in list order.
    // With a viewport of 400, a top of 430 (distance 31) goes before a bottom of -50 (distance
    // 51).
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return DistanceFromView(pictures[a], viewportHeight) <
               DistanceFromView(pictures[b], viewportHeight);
    });
    return order;
}

std::vector<std::size_t> GiveWayOrder(const std::vector<Span>& pictures,
                                      const std::vector<std::size_t>& heldBytes,
                                      std::size_t candidate, int viewportHeight) {
    std::vector<std::size_t> order;
    if (candidate >= pictures.size() || heldBytes.size() != pictures.size())
        return order;
    const long long candidateDistance = DistanceFromView(pictures[candidate], viewportHeight);
    for (std::size_t position = 0; position < pictures.size(); ++position) {
        // The strict comparison also keeps the candidate itself out of the list.
        if (heldBytes[position] != 0 &&
            DistanceFromView(pictures[position], viewportHeight) > candidateDistance)
            order.push_back(position);
    }
    // Farthest first; of two as far, the later one in the list.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const long long distanceA = DistanceFromView(pictures[a], viewportHeight);
        const long long distanceB = DistanceFromView(pictures[b], viewportHeight);
        // Positions differ, so no two entries tie: distances 5, 90, 90 at positions 0, 1, 2 give
        // 2, 1, 0.
        return distanceA != distanceB ? distanceA > distanceB : a > b;
    });
    return order;
}

} // namespace ThumbnailSchedule
