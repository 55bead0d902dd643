/*
 * Looks bitmaps up by their content and adds a size only once, keying each entry by the bitmap's
 * own bytes.
 */
#include "BitmapPool.h"

namespace ulklibrary {

SharedBitmap BitmapPool::Keep(std::string bytes) {
    if (const auto found = kept_.find(bytes); found != kept_.end())
        return found->second;
    SharedBitmap bitmap(std::move(bytes));
    bytes_ += bitmap.size();
    kept_.emplace(std::string_view(bitmap), bitmap);
    return bitmap;
}

} // namespace ulklibrary
