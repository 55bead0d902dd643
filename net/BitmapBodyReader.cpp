/*
 * Turns a bitmap file that arrives in chunks of arbitrary size into a BitmapReply, keeping its
 * place in stage_ between calls. Consume hands each chunk to the step for the current stage; a
 * step takes what it needs from the front of the span and moves the stage on once its part is
 * full. CreateBitmap sits between the info block and the pixels and fixes imageSize_, which bounds
 * all later copying. Finish must come last: only there does the reply pass from reply_ to the
 * request.
 */
#include "BitmapBodyReader.h"

#include "BitmapReply.h"
#include "ServerRequest.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Little-endian, whatever the host's byte order. Each byte is widened before its shift, since a
// top byte of 0x80 or more shifted by 24 would not fit an int.
std::uint32_t ReadU32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void WriteU32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

constexpr std::uint16_t kBitmapFileType = 0x4d42; // "BM", little-endian
constexpr std::size_t kPixelOffsetField = 10;

} // namespace

// For example, 10 pixels at 24 bits are 240 bits, which is 7 words and a remainder, so 8 words or
// 32 bytes a row; 5 rows give 160.
std::optional<std::uint32_t> DibImageSize(std::span<const std::uint8_t> infoHeader) {
    if (infoHeader.size() < DeviceIndependentBitmap::kInfoHeaderSize) {
        return std::nullopt;
    }
    const auto width =
        static_cast<std::int32_t>(ReadU32(&infoHeader[DeviceIndependentBitmap::kWidthOffset]));
    const auto height =
        static_cast<std::int32_t>(ReadU32(&infoHeader[DeviceIndependentBitmap::kHeightOffset]));
    const std::uint64_t bitsPerPixel = infoHeader[DeviceIndependentBitmap::kBitsPerPixelOffset] |
                                       infoHeader[DeviceIndependentBitmap::kBitsPerPixelOffset + 1]
                                           << 8;
    if (width < 0) {
        return std::nullopt;
    }
    // Widened before the sign is turned, because -2^31 has no positive counterpart in 32 bits.
    const std::uint64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    const std::uint64_t bitsPerRow = bitsPerPixel * static_cast<std::uint64_t>(width);
    const std::uint64_t wordsPerRow = bitsPerRow / 32 + (bitsPerRow % 32 != 0 ? 1 : 0);
    // At most 2^43 words per row and 2^31 rows: check before multiplying.
    if (rows != 0 && wordsPerRow > std::numeric_limits<std::uint32_t>::max() / 4 / rows) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(wordsPerRow * rows * 4);
}

// Both sizes have to fit, since a packed image can be far smaller than its painted form. 1000 by
// 1000 pixels paint to 4,000,000 bytes, so a limit of 3,000,000 refuses them at any depth RowBytes
// accepts.
bool WithinRequestedSize(std::span<const std::uint8_t> infoHeader, std::uint32_t maxBytes) {
    if (maxBytes == 0 || infoHeader.size() < DeviceIndependentBitmap::kInfoHeaderSize) {
        return true; // the bitmap's own checks decide
    }
    const auto width =
        static_cast<std::int32_t>(ReadU32(&infoHeader[DeviceIndependentBitmap::kWidthOffset]));
    const auto height =
        static_cast<std::int32_t>(ReadU32(&infoHeader[DeviceIndependentBitmap::kHeightOffset]));
    const int bitsPerPixel = infoHeader[DeviceIndependentBitmap::kBitsPerPixelOffset] |
                             infoHeader[DeviceIndependentBitmap::kBitsPerPixelOffset + 1] << 8;
    const std::optional<std::uint64_t> rowBytes =
        DeviceIndependentBitmap::RowBytes(width, bitsPerPixel);
    if (!rowBytes) {
        return true; // not a bitmap the reader makes at all
    }
    // RowBytes bounded the width (16384) and the row (64 KiB); rows are at
    // most 2^31: the products fit 64 bits.
    const std::uint64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    const std::uint64_t pixelBytes = *rowBytes * rows;
    const std::uint64_t paintedBytes = std::uint64_t{4} * static_cast<std::uint64_t>(width) * rows;
    return pixelBytes <= maxBytes && paintedBytes <= maxBytes;
}

BitmapBodyReader::BitmapBodyReader(ServerRequest& request, std::function<bool()> isStale)
    : request_(request), isStale_(std::move(isStale)) {}

// Defined here because the header only declares BitmapReply, and destroying the unique_ptr needs
// the full type.
BitmapBodyReader::~BitmapBodyReader() = default;

// Returns false so that a step can end with "return Fail()". It leaves request_.failure alone, so
// a caller with a specific reason sets that first. A body already delivered belongs to the request
// and is not cleared.
bool BitmapBodyReader::Fail() {
    reply_.reset();
    if (stage_ != Stage::Delivered) {
        request_.body = nullptr;
        request_.bodyLength = 0;
    }
    stage_ = Stage::Failed;
    return false;
}

bool BitmapBodyReader::Consume(std::span<const std::uint8_t> bytes) {
    // One chunk may cover several stages, so the loop runs until the steps have used it up.
    while (!bytes.empty()) {
        bool going = false;
        switch (stage_) {
        case Stage::FileHeader:
            going = ConsumeFileHeader(bytes);
            break;
        case Stage::InfoBlock:
            going = ConsumeInfoBlock(bytes);
            break;
        case Stage::Pixels:
            going = ConsumePixels(bytes);
            break;
        case Stage::Complete:
            // Counts the whole rest of the chunk at once. Returning false here keeps the stage at
            // Complete, so Finish still delivers the bitmap.
            trailingBytes_ += bytes.size();
            // Enough already; stopping the transfer loses nothing.
            return trailingBytes_ <= kMaxTrailingBytes;
        case Stage::Failed:
        case Stage::Delivered:
            return false;
        }
        if (!going) {
            return false;
        }
    }
    return true;
}

bool BitmapBodyReader::ConsumeFileHeader(std::span<const std::uint8_t>& bytes) {
    const std::size_t take = std::min(kFileHeaderSize - fileHeaderFilled_, bytes.size());
    std::memcpy(fileHeader_ + fileHeaderFilled_, bytes.data(), take);
    fileHeaderFilled_ += take;
    bytes = bytes.subspan(take);
    if (fileHeaderFilled_ < kFileHeaderSize) {
        return true;
    }
    if ((fileHeader_[0] | fileHeader_[1] << 8) != kBitmapFileType) {
        return Fail();
    }
    // The offset counts from the start of the file, so the info block is what remains after the 14
    // header bytes: an offset of 1078 gives 1064. The lower bound is tested first, which keeps the
    // subtraction from wrapping.
    const std::uint32_t pixelOffset = ReadU32(fileHeader_ + kPixelOffsetField);
    if (pixelOffset < kFileHeaderSize + DeviceIndependentBitmap::kInfoHeaderSize ||
        pixelOffset - kFileHeaderSize > kMaxInfoBlockSize) {
        return Fail();
    }
    try {
        reply_ = std::make_unique<BitmapReply>();
        // Sized in full now: ConsumeInfoBlock copies into this space and takes its size as the
        // mark for a complete block.
        reply_->infoBlock.resize(pixelOffset - kFileHeaderSize);
    } catch (const std::bad_alloc&) {
        request_.failure = FailureOutOfMemory;
        return Fail();
    }
    stage_ = Stage::InfoBlock;
    return true;
}

bool BitmapBodyReader::ConsumeInfoBlock(std::span<const std::uint8_t>& bytes) {
    std::vector<std::uint8_t>& infoBlock = reply_->infoBlock;
    const std::size_t take = std::min(infoBlock.size() - infoBlockFilled_, bytes.size());
    std::memcpy(infoBlock.data() + infoBlockFilled_, bytes.data(), take);
    infoBlockFilled_ += take;
    bytes = bytes.subspan(take);
    if (infoBlockFilled_ < infoBlock.size()) {
        return true;
    }
    // Asked before CreateBitmap, so a stale request never allocates pixel memory.
    if (isStale_()) {
        return Fail();
    }
    return CreateBitmap();
}

bool BitmapBodyReader::CreateBitmap() {
    std::vector<std::uint8_t>& infoBlock = reply_->infoBlock;
    if (!WithinRequestedSize(infoBlock, request_.maxBitmapBytes)) {
        request_.failure = FailureTooLarge;
        return Fail();
    }
    reply_->bitmap = DeviceIndependentBitmap::Create(infoBlock);
    if (!reply_->bitmap) {
        return Fail();
    }
    reply_->bits = reply_->bitmap->Bits();
    // A file may leave the image size at 0. The computed size is written back into the block, so
    // the receiver of the reply finds the real value there.
    std::uint8_t* imageSizeField = &infoBlock[DeviceIndependentBitmap::kImageSizeOffset];
    if (ReadU32(imageSizeField) == 0) {
        const auto computed = DibImageSize(infoBlock);
        if (!computed) {
            return Fail();
        }
        WriteU32(imageSizeField, *computed);
    }
    imageSize_ = ReadU32(imageSizeField);
    // The bitmap checked this already; the reads below rely on it.
    if (imageSize_ > reply_->bitmap->BitsSize()) {
        return Fail();
    }
    // With no pixels expected, the body may end right here. Consume would then not run again to
    // leave Pixels, and Finish would report a failure.
    stage_ = imageSize_ == 0 ? Stage::Complete : Stage::Pixels;
    return true;
}

// Copies the least of the read limit, the pixels still missing and the bytes at hand. With 2500
// bytes of pixels and a chunk of 4000, the reads are 1024, 1024 and 452, and the other 1500 count
// as trailing.
bool BitmapBodyReader::ConsumePixels(std::span<const std::uint8_t>& bytes) {
    const std::size_t take =
        std::min({kReadSize, static_cast<std::size_t>(imageSize_ - pixelBytesRead_), bytes.size()});
    std::memcpy(reply_->bits + pixelBytesRead_, bytes.data(), take);
    pixelBytesRead_ += static_cast<std::uint32_t>(take);
    bytes = bytes.subspan(take);
    // Checked before the stage can become Complete, so a request that goes stale during the last
    // read is still dropped.
    if (isStale_()) {
        return Fail();
    }
    if (pixelBytesRead_ == imageSize_) {
        stage_ = Stage::Complete;
    }
    return true;
}

bool BitmapBodyReader::Finish([[maybe_unused]] bool transferComplete) {
    // Once every pixel is in, a failure among trailing bytes does not matter;
    // before that, an ended transfer means bytes are missing.
    if (stage_ != Stage::Complete) {
        return Fail();
    }
    // Ownership moves to the request here; reply_ is left empty, so destroying the reader does not
    // free the bitmap.
    request_.body = reply_.release();
    request_.bodyLength = static_cast<std::int32_t>(imageSize_);
    stage_ = Stage::Delivered;
    return true;
}
