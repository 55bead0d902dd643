#pragma once

#include <cstdint>

// What the pictures of a page may take in the reader, whatever a library's
// picture lists and bitmaps claim. A bitmap's bytes here are those of its
// pixel memory and of the 32-bit image painting makes of it, each (the
// larger is the image but for 32-bit bitmaps, where they are equal).
namespace PictureLimits {

// The library makes a picture's small version fitted within 200 x 200
// pixels at 24 bits: at most 117 KiB of pixels, 156 KiB painted. 1 MiB (a
// 512 x 512 picture) is far beyond any of them, and bounds what a download
// holds as soon as its bitmap's header is in: the strip's 12 running
// downloads hold 12 MiB at most.
inline constexpr std::uint32_t kMaxSmallBitmapBytes = 1u << 20;
// The large version is fitted within 1200 x 1200: at most 4.1 MiB of pixels,
// 5.5 MiB painted.
inline constexpr std::uint32_t kMaxLargeBitmapBytes = 8u << 20;
// Pixels a small version may differ from the size its header line gives,
// each way: the rounding of a fit. The strip lays the window out and
// reckons its memory from the header line, so a bitmap of another size is
// refused.
inline constexpr int kSizeTolerance = 1;

} // namespace PictureLimits
