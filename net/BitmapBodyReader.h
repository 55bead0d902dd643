#pragma once

#include "BodySink.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

struct BitmapReply;
struct ServerRequest;

// Image size in bytes from the info header's width, height and bits per
// pixel: rows padded to 32 bits, times the number of rows (top-down bitmaps
// have a negative height). Empty when the header is shorter than an info
// header or the size does not fit the header's 32-bit field.
std::optional<std::uint32_t> DibImageSize(std::span<const std::uint8_t> infoHeader);

// Whether a bitmap of this info header stays within maxBytes (see
// ServerRequest::maxBitmapBytes) for its pixel memory and for the 32-bit
// image painting makes of it; true for 0 and for a header the bitmap itself
// refuses.
bool WithinRequestedSize(std::span<const std::uint8_t> infoHeader, std::uint32_t maxBytes);

// Reads a reply body as a Windows bitmap file into a BitmapReply: the 14-byte
// file header (must start with "BM"), the info block up to the pixel-data
// offset, then the pixels straight into the bitmap's memory in reads of at
// most 1024 bytes, with the stale check after the info block and after every
// pixel read. A bitmap larger than the request's maxBitmapBytes fails before
// its pixel memory is allocated. On success request.body holds the
// BitmapReply and bodyLength the image size; on failure nothing stays
// allocated.
class BitmapBodyReader : public BodySink {
public:
    static constexpr std::size_t kFileHeaderSize = 14;
    static constexpr std::size_t kReadSize = 1024;
    // Header, masks and a full colour table need far less; a larger offset
    // is hostile.
    static constexpr std::uint32_t kMaxInfoBlockSize = 64 * 1024;
    // Bytes after the pixels are ignored, up to this many.
    static constexpr std::size_t kMaxTrailingBytes = 64 * 1024;

    BitmapBodyReader(ServerRequest& request, std::function<bool()> isStale);
    ~BitmapBodyReader() override;

    bool Consume(std::span<const std::uint8_t> bytes) override;
    bool Finish(bool transferComplete) override;

private:
    enum class Stage { FileHeader, InfoBlock, Pixels, Complete, Failed, Delivered };

    bool ConsumeFileHeader(std::span<const std::uint8_t>& bytes);
    bool ConsumeInfoBlock(std::span<const std::uint8_t>& bytes);
    bool ConsumePixels(std::span<const std::uint8_t>& bytes);
    bool CreateBitmap();
    bool Fail();

    ServerRequest& request_;
    std::function<bool()> isStale_;
    Stage stage_ = Stage::FileHeader;
    std::uint8_t fileHeader_[kFileHeaderSize] = {};
    std::size_t fileHeaderFilled_ = 0;
    std::unique_ptr<BitmapReply> reply_;
    std::size_t infoBlockFilled_ = 0;
    std::uint32_t imageSize_ = 0;
    std::uint32_t pixelBytesRead_ = 0;
    std::size_t trailingBytes_ = 0;
};
