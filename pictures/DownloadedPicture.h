#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

// What a picture window keeps of a downloaded bitmap: its pixels converted
// once for painting, and the info header the Properties dialog reads. The
// bitmap's own pixel memory is freed once converted, so a picture holds
// one copy of its pixels, not two.
struct DownloadedPicture {
    std::vector<std::uint8_t> infoHeader; // the info block's first 40 bytes
    QImage image;

    std::size_t HeldBytes() const {
        return infoHeader.size() + static_cast<std::size_t>(image.sizeInBytes());
    }
};
