#include "SharedBitmap.h"

namespace ulklibrary {

namespace {

// The one empty bitmap, so that a picture made without bytes holds none.
const std::shared_ptr<const std::string>& NoBytes() {
    static const auto empty = std::make_shared<const std::string>();
    return empty;
}

} // namespace

SharedBitmap::SharedBitmap() : bytes_(NoBytes()) {}

SharedBitmap::SharedBitmap(std::string bytes)
    : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}

SharedBitmap::SharedBitmap(const char* bytes) : SharedBitmap(std::string(bytes)) {}

} // namespace ulklibrary
