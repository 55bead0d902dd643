/*
 * Checks a received info block, allocates zeroed pixel memory for it and converts those pixels to
 * a QImage for painting. Create is the gate: it validates sizes, depth, compression and colour
 * table before it builds the object, and the pixel readers rely on those checks instead of
 * repeating them. The owner then fills the memory through Bits(). ToImage walks the rows and asks
 * PixelColour for each pixel, which goes through the palette, the channel masks or the raw bytes
 * depending on the depth.
 */
#include "DeviceIndependentBitmap.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

// Assembles the value byte by byte, lowest first, so neither alignment nor the host's byte order
// matters. The offset is not checked: the caller must know that four bytes are there.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

void WriteU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// PixelColour treats whatever it has no case for as 32 bits, so a depth added here needs a case
// there too.
bool IsSupportedDepth(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

// Scales the masked field of value to 0..255.
std::uint32_t ScaleField(std::uint32_t value, std::uint32_t mask) {
    // A zero mask must leave here: it would give a shift of 32 and a division by zero below.
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const std::uint64_t maximum = mask >> shift;
    const std::uint64_t field = (value & mask) >> shift;
    // Adding half the maximum rounds to nearest. With mask 0x7c00 the maximum is 31, and a field
    // of 16 gives (4080 + 15) / 31 = 132. The 64-bit types keep the product from overflowing for
    // wide masks.
    return static_cast<std::uint32_t>((field * 255 + maximum / 2) / maximum);
}

constexpr std::uint32_t kOpaque = 0xff000000u;
constexpr std::size_t kMasksSize = 12; // red, green and blue masks after a 40-byte header

} // namespace

std::optional<std::uint64_t> DeviceIndependentBitmap::RowBytes(std::int64_t width,
                                                               int bitsPerPixel) {
    if (width <= 0 || width > kMaxDimension || !IsSupportedDepth(bitsPerPixel)) {
        return std::nullopt;
    }
    const std::uint64_t bitsPerRow = static_cast<std::uint64_t>(width) * bitsPerPixel;
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which take 4 words or 16
    // bytes.
    return (bitsPerRow + 31) / 32 * 4;
}

std::unique_ptr<DeviceIndependentBitmap>
DeviceIndependentBitmap::Create(std::span<const std::uint8_t> infoBlock) {
    if (infoBlock.size() < kInfoHeaderSize) {
        return nullptr;
    }
    const std::uint64_t headerSize = ReadU32(infoBlock, 0);
    // The size check above covers the fixed fields read below; this one keeps the colour table's
    // start from being taken from an impossible header size.
    if (headerSize < kInfoHeaderSize || headerSize > infoBlock.size()) {
        return nullptr;
    }
    const auto width = static_cast<std::int32_t>(ReadU32(infoBlock, kWidthOffset));
    const auto height = static_cast<std::int32_t>(ReadU32(infoBlock, kHeightOffset));
    const int bitsPerPixel = ReadU16(infoBlock, kBitsPerPixelOffset);
    const std::uint32_t compression = ReadU32(infoBlock, kCompressionOffset);
    const std::uint32_t imageSize = ReadU32(infoBlock, kImageSizeOffset);
    const std::uint64_t coloursUsed = ReadU32(infoBlock, kColoursUsedOffset);

    // Widen before negating: -INT32_MIN does not fit 32 bits.
    const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    const auto bytesPerRow = RowBytes(width, bitsPerPixel);
    // An empty bytesPerRow also stands for a zero, negative or too large width and for an
    // unsupported depth.
    if (!bytesPerRow || rows == 0 || rows > kMaxDimension) {
        return nullptr;
    }
    const std::uint64_t bitsSize = *bytesPerRow * static_cast<std::uint64_t>(rows);
    // Painting makes a 32-bit image of it: that has to fit the limit too, or
    // a few bits per pixel would hide an image of gigabytes.
    const std::uint64_t paintedSize =
        std::uint64_t{4} * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(rows);
    // At 1 bit per pixel, 16384 x 16384 needs only 32 MiB of pixel memory but 1 GiB when painted,
    // so the second test refuses it. An image size smaller than computed is accepted, a larger one
    // is not.
    if (bitsSize > kMaxPixelBytes || paintedSize > kMaxPixelBytes || imageSize > bitsSize) {
        return nullptr;
    }

    const bool bitFields = compression == kBitFields;
    if (compression != kUncompressed &&
        !(bitFields && (bitsPerPixel == 16 || bitsPerPixel == 32))) {
        return nullptr;
    }
    // Masks live at offset 40 either way: inside a larger header, or right
    // after a 40-byte one. A header shorter than 52 bytes still ends before
    // the last mask does, so the masks' end bounds the table start too.
    const std::uint64_t masksEnd =
        std::max<std::uint64_t>(headerSize, kInfoHeaderSize + kMasksSize);
    const std::uint64_t tableStart = bitFields ? masksEnd : headerSize;
    // Above 8 bits per pixel the entries are not used for painting, but a block that declares them
    // must still contain them. Up to 8 bits, a count of 0 means a full table, such as 256 entries
    // for 8 bits.
    std::uint64_t tableEntries = coloursUsed;
    if (bitsPerPixel <= 8) {
        const std::uint64_t maximumEntries = 1u << bitsPerPixel;
        if (coloursUsed > maximumEntries) {
            return nullptr;
        }
        tableEntries = coloursUsed == 0 ? maximumEntries : coloursUsed;
    }
    if (tableStart + tableEntries * 4 > infoBlock.size()) {
        return nullptr;
    }

    std::unique_ptr<DeviceIndependentBitmap> bitmap(new (std::nothrow) DeviceIndependentBitmap());
    if (!bitmap) {
        return nullptr;
    }
    // The trailing parentheses zero the memory, so painting before the owner has filled it shows
    // palette entry 0, or black where there is no palette.
    bitmap->bits_.reset(new (std::nothrow) std::uint8_t[bitsSize]());
    if (!bitmap->bits_) {
        return nullptr;
    }
    // The vectors report lack of memory by throwing; catching it here keeps null as the one
    // failure result, and the unique_ptr frees what was built so far.
    try {
        bitmap->infoBlock_.assign(infoBlock.begin(), infoBlock.end());
        if (bitsPerPixel <= 8) {
            bitmap->palette_.reserve(tableEntries);
            for (std::uint64_t entry = 0; entry < tableEntries; ++entry) {
                const std::size_t at = tableStart + entry * 4; // blue, green, red, unused
                bitmap->palette_.push_back(kOpaque | infoBlock[at + 2] << 16 |
                                           infoBlock[at + 1] << 8 | infoBlock[at]);
            }
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (imageSize == 0) {
        // Only the kept copy is changed. The value fits 32 bits because bitsSize was limited
        // above.
        WriteU32(bitmap->infoBlock_, kImageSizeOffset, static_cast<std::uint32_t>(bitsSize));
    }
    if (bitFields) {
        for (int channel = 0; channel < 3; ++channel) {
            bitmap->masks_[channel] = ReadU32(infoBlock, kInfoHeaderSize + 4 * channel);
        }
    } else if (bitsPerPixel == 16) {
        // Uncompressed 16-bit pixels hold five bits per channel. Storing that as masks lets
        // PixelColour handle them like bit fields.
        bitmap->masks_[0] = 0x7c00;
        bitmap->masks_[1] = 0x03e0;
        bitmap->masks_[2] = 0x001f;
    }
    bitmap->bitsSize_ = bitsSize;
    bitmap->width_ = width;
    bitmap->height_ = static_cast<int>(rows);
    bitmap->topDown_ = height < 0;
    bitmap->bitsPerPixel_ = bitsPerPixel;
    bitmap->compression_ = compression;
    bitmap->bytesPerRow_ = *bytesPerRow;
    return bitmap;
}

DeviceIndependentBitmap::~DeviceIndependentBitmap() = default;

std::uint32_t DeviceIndependentBitmap::MaskedColour(std::uint32_t value) const {
    return kOpaque | ScaleField(value, masks_[0]) << 16 | ScaleField(value, masks_[1]) << 8 |
           ScaleField(value, masks_[2]);
}

std::uint32_t DeviceIndependentBitmap::PixelColour(const std::uint8_t* row, int x) const {
    auto fromPalette = [this](unsigned index) {
        // A hostile bitmap may use indices beyond its table: those are black.
        return index < palette_.size() ? palette_[index] : kOpaque;
    };
    switch (bitsPerPixel_) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads bit 5 of the second byte. With 4
        // bits, even x likewise takes the high half of the byte.
        return fromPalette((row[x / 8] >> (7 - x % 8)) & 1);
    case 4:
        return fromPalette((row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0f);
    case 8:
        return fromPalette(row[x]);
    case 16:
        return MaskedColour(static_cast<std::uint32_t>(row[2 * x] | row[2 * x + 1] << 8));
    case 24: {
        const std::uint8_t* pixel = row + 3 * x;
        return kOpaque | pixel[2] << 16 | pixel[1] << 8 | pixel[0];
    }
    default: {
        const std::uint8_t* pixel = row + 4 * x;
        if (compression_ == kBitFields) {
            return MaskedColour(static_cast<std::uint32_t>(pixel[0]) | pixel[1] << 8 |
                                pixel[2] << 16 | static_cast<std::uint32_t>(pixel[3]) << 24);
        }
        return kOpaque | pixel[2] << 16 | pixel[1] << 8 | pixel[0];
    }
    }
}

QImage DeviceIndependentBitmap::ToImage() const {
    QImage image(width_, height_, QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    for (int y = 0; y < height_; ++y) {
        // Bottom-up memory starts with the lowest row: for height 3, image row 0 comes from stored
        // row 2.
        const int sourceRow = topDown_ ? y : height_ - 1 - y;
        const std::uint8_t* row = bits_.get() + static_cast<std::size_t>(sourceRow) * bytesPerRow_;
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width_; ++x) {
            target[x] = PixelColour(row, x);
        }
    }
    return image;
}

void DeviceIndependentBitmap::StretchDraw(QPainter& painter, const QRect& target) const {
    // No converted image is kept, so each call costs a full conversion, and a change made through
    // Bits() needs no invalidation.
    painter.drawImage(target, ToImage());
}
