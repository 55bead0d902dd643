/*
 * Turns the struct's fields into the bytes of a bitmap file. File() puts a 14-byte file header
 * before the block from InfoBlock() and the stored pixel rows after it. Fields are not checked
 * against each other, so a test can make the header contradict the data.
 */
#include "BitmapFileBuilder.h"

#include <algorithm>

namespace {

// Little-endian: 2835 in 4 bytes becomes 13 0b 00 00. InfoBlock() fills a vector with it, File() a
// string.
template <typename Bytes> void Append(Bytes& out, std::uint64_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i) {
        out.push_back(static_cast<typename Bytes::value_type>((value >> (8 * i)) & 0xff));
    }
}

constexpr std::uint32_t kLargestHeaderSize = 124;

} // namespace

std::size_t BitmapFileBuilder::RowBytes(std::int32_t width, int bitsPerPixel) {
    // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words,
    // 12 bytes.
    return (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

std::vector<std::uint8_t> BitmapFileBuilder::InfoBlock() const {
    std::vector<std::uint8_t> block;
    Append(block, headerSize, 4);
    Append(block, static_cast<std::uint32_t>(width), 4);
    Append(block, static_cast<std::uint32_t>(height), 4);
    Append(block, 1, 2); // planes
    Append(block, bitsPerPixel, 2);
    Append(block, compression, 4);
    Append(block, imageSizeField, 4);
    Append(block, 2835, 4); // 72 dots per inch, both ways
    Append(block, 2835, 4);
    Append(block, coloursUsed, 4);
    Append(block, 0, 4); // important colours
    // A header above 40 bytes holds the masks itself: size 56 with 3 masks fills bytes 40 to 51,
    // and the resize below zeroes the last 4.
    while (block.size() < headerSize && block.size() < 40 + 4 * masks.size()) {
        Append(block, masks[(block.size() - 40) / 4], 4);
    }
    // A header size beyond the largest real header is only written in the
    // field, to test readers against it.
    if (headerSize <= kLargestHeaderSize) {
        block.resize(std::max<std::size_t>(block.size(), headerSize), 0);
    }
    if (headerSize <= 40) {
        for (std::uint32_t mask : masks) {
            Append(block, mask, 4);
        }
    }
    for (std::uint32_t colour : colourTable) {
        Append(block, colour & 0xff, 1);
        Append(block, (colour >> 8) & 0xff, 1);
        Append(block, (colour >> 16) & 0xff, 1);
        Append(block, 0, 1);
    }
    return block;
}

std::string BitmapFileBuilder::File() const {
    const std::vector<std::uint8_t> info = InfoBlock();
    // A set pixelOffset changes this field alone; the pixels still directly follow the info block.
    const std::uint32_t offset = pixelOffset.value_or(static_cast<std::uint32_t>(14 + info.size()));
    std::string file = fileType.substr(0, 2);
    Append(file, 14 + info.size() + pixels.size(), 4);
    Append(file, 0, 4); // reserved
    Append(file, offset, 4);
    file.append(info.begin(), info.end());
    file += pixels;
    return file;
}
