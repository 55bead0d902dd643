#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ulklibrary {

// An image as 8-bit RGB triples, rows from the top.
struct RgbImage {
    int width = 0;  // pixels
    int height = 0; // pixels
    std::vector<unsigned char> pixels;
};

// Decodes a PNG or JPEG file, and the first frame of a GIF when acceptGif
// (other formats are refused); transparency is laid over white. On failure
// error says why in plain words.
std::optional<RgbImage> DecodeImage(std::string_view fileBytes, std::string& error,
                                    bool acceptGif = false);

// The image scaled down, keeping its proportions, to fit maxWidth x maxHeight
// pixels; an image that fits already is returned unchanged.
RgbImage FitWithin(const RgbImage& image, int maxWidth, int maxHeight);

// A Windows bitmap file: 14-byte file header, 40-byte info header, 24 bits
// per pixel, rows from the bottom padded to 4 bytes, image size filled in.
std::string EncodeBitmapFile(const RgbImage& image);

} // namespace ulklibrary
