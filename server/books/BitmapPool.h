#pragma once

#include "SharedBitmap.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ulklibrary {

// The bitmaps of one book as it is read, each content kept once: the pictures
// of a book that shows one image many times, or two images that come out the
// same, share one copy of its bytes.
class BitmapPool {
public:
    // The kept bitmap of these bytes; bytes are kept when none holds them yet.
    SharedBitmap Keep(std::string bytes);
    // Bytes of the distinct bitmaps kept.
    std::size_t Bytes() const { return bytes_; }

private:
    // By the bytes each kept bitmap holds, which never change.
    std::unordered_map<std::string_view, SharedBitmap> kept_;
    std::size_t bytes_ = 0;
};

} // namespace ulklibrary
