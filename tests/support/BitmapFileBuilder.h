#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Builds Windows bitmap files byte by byte for tests, including malformed
// ones: every field can be set to any value.
struct BitmapFileBuilder {
    std::string fileType = "BM";
    std::int32_t width = 1;
    std::int32_t height = 1; // negative: top-down
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;
    std::uint32_t imageSizeField = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> colourTable;   // 0xRRGGBB, written as blue, green, red, 0
    std::vector<std::uint32_t> masks;         // bit fields, written right after the header
    std::string pixels;                       // rows exactly as stored in the file
    std::optional<std::uint32_t> pixelOffset; // default: right after the info block

    // Bytes of one stored row, padded to 32 bits.
    static std::size_t RowBytes(std::int32_t width, int bitsPerPixel);

    std::vector<std::uint8_t> InfoBlock() const; // header, masks, colour table
    std::string File() const;
};
