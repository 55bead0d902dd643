#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QImage;
class QPainter;
class QRect;

// A bitmap in the layout of a Windows bitmap file: the info block (info
// header and colour table exactly as received) plus pixel memory in rows
// padded to 32 bits, bottom-up for a positive height and top-down for a
// negative one. Supports 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed
// or (16 and 32 bits) with bit-field masks.
//
// The info block usually comes from the network, so Create checks every
// size with 64-bit arithmetic before allocating anything and returns null
// for anything it cannot paint safely.
//
// The pixel memory is filled by the owner after creation (a download writes
// into Bits()); painting converts what is there at that moment.
class DeviceIndependentBitmap {
public:
    static constexpr std::uint32_t kInfoHeaderSize = 40; // the smallest header accepted
    static constexpr std::int32_t kMaxDimension = 16384; // pixels, each direction
    // Room for a 4096 x 4096 true-colour picture; bounds both the pixel
    // memory and the 32-bit image that painting makes of it.
    static constexpr std::uint64_t kMaxPixelBytes = 64u * 1024 * 1024;

    // Field offsets of the info header, in bytes.
    static constexpr std::size_t kWidthOffset = 4;
    static constexpr std::size_t kHeightOffset = 8;
    static constexpr std::size_t kBitsPerPixelOffset = 14;
    static constexpr std::size_t kCompressionOffset = 16;
    static constexpr std::size_t kImageSizeOffset = 20;
    static constexpr std::size_t kColoursUsedOffset = 32;

    static constexpr std::uint32_t kUncompressed = 0;
    static constexpr std::uint32_t kBitFields = 3;

    // Null when the info block is malformed, unsupported or too large, or
    // memory runs out. An image-size field of 0 is filled in the copy kept.
    static std::unique_ptr<DeviceIndependentBitmap> Create(std::span<const std::uint8_t> infoBlock);

    // Bytes of pixel memory of one row, padded to 32 bits; empty for a width
    // or depth outside the limits above.
    static std::optional<std::uint64_t> RowBytes(std::int64_t width, int bitsPerPixel);

    DeviceIndependentBitmap(const DeviceIndependentBitmap&) = delete;
    DeviceIndependentBitmap& operator=(const DeviceIndependentBitmap&) = delete;
    ~DeviceIndependentBitmap();

    std::span<const std::uint8_t> InfoBlock() const { return infoBlock_; }
    std::uint8_t* Bits() { return bits_.get(); }
    const std::uint8_t* Bits() const { return bits_.get(); }
    std::size_t BitsSize() const { return bitsSize_; }

    int Width() const { return width_; }
    int Height() const { return height_; } // rows, always positive
    bool IsTopDown() const { return topDown_; }
    int BitsPerPixel() const { return bitsPerPixel_; }
    std::size_t BytesPerRow() const { return bytesPerRow_; }

    // The pixels as an opaque 32-bit image, first row at the top.
    QImage ToImage() const;

    // Paints the whole bitmap stretched onto target (device coordinates of
    // the painter).
    void StretchDraw(QPainter& painter, const QRect& target) const;

private:
    DeviceIndependentBitmap() = default;

    std::uint32_t PixelColour(const std::uint8_t* row, int x) const;
    std::uint32_t MaskedColour(std::uint32_t value) const;

    std::vector<std::uint8_t> infoBlock_;
    std::unique_ptr<std::uint8_t[]> bits_;
    std::size_t bitsSize_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool topDown_ = false;
    int bitsPerPixel_ = 0;
    std::uint32_t compression_ = kUncompressed;
    std::size_t bytesPerRow_ = 0;
    std::vector<std::uint32_t> palette_; // 0xffRRGGBB, for 8 bits per pixel and fewer
    std::uint32_t masks_[3] = {0, 0, 0}; // red, green, blue for bit fields
};
