#pragma once

#include "platform/DeviceIndependentBitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

// What a bitmap download delivers in ServerRequest::body. Deleting it
// releases all three parts.
struct BitmapReply {
    // Info header and colour table exactly as received; the image-size field
    // is filled in when the file gave 0.
    std::vector<std::uint8_t> infoBlock;
    // The pixel memory; owned by bitmap.
    std::uint8_t* bits = nullptr;
    std::unique_ptr<DeviceIndependentBitmap> bitmap;
};
