#pragma once

#include "BitmapFile.h"

#include <optional>
#include <string>
#include <string_view>

namespace ulklibrary {

// Decodes a picture of an imported book: PNG and JPEG as DecodeImage does,
// and the first frame of a GIF, with the same pixel cap, transparency laid
// over white.
std::optional<RgbImage> DecodeBookImage(std::string_view fileBytes, std::string& error);

} // namespace ulklibrary
