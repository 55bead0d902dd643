/*
 * Turns picture files into plain RGB pixels, shrinks them, and writes them out as uncompressed
 * bitmaps. DecodeImage looks at the file's first bytes and at its size in pixels before it
 * decodes, and reports failure by an empty result and an error text. The functions share no state:
 * pixels pass between them as RgbImage, three bytes each with no gap between rows, and the padding
 * a bitmap needs is added only on encoding.
 */
#include "BitmapFile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

namespace ulklibrary {

namespace {

// Larger pictures are refused rather than decoded into gigabytes.
constexpr long long kMaxDecodedPixels = 40'000'000;

bool IsPng(std::string_view bytes) {
    return bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n";
}
bool IsJpeg(std::string_view bytes) {
    return bytes.substr(0, 3) == "\xFF\xD8\xFF";
}
bool IsGif(std::string_view bytes) {
    return bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a";
}

// Lowest byte first, whatever the machine's own byte order: 310 in 4 bytes gives 0x36, 0x01, 0, 0.
void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

std::optional<RgbImage> DecodeImage(std::string_view fileBytes, std::string& error,
                                    bool acceptGif) {
    // The signature is checked first because the decoder knows more formats than the ones accepted
    // here.
    if (!IsPng(fileBytes) && !IsJpeg(fileBytes) && !(acceptGif && IsGif(fileBytes))) {
        error = acceptGif ? "not a PNG, JPEG or GIF file" : "not a PNG or JPEG file";
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(fileBytes.data());
    // The decoder takes its length as an int, so a larger size is held to the largest int rather
    // than wrapped.
    const int size = static_cast<int>(std::min<std::size_t>(fileBytes.size(), INT32_MAX));
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, size, &width, &height, &channels) || width <= 0 ||
        height <= 0) {
        error = "cannot read the image header";
        return std::nullopt;
    }
    // Only the header has been read so far, so a huge picture is refused before memory is taken
    // for it. The product is made in long long, as two ints could overflow; 8000 x 5000 is just
    // allowed.
    if (static_cast<long long>(width) * height > kMaxDecodedPixels) {
        error = "the image is too large (" + std::to_string(width) + " x " +
                std::to_string(height) + ")";
        return std::nullopt;
    }
    // Four channels are asked for whatever the file has; a picture without transparency gets alpha
    // 255 throughout.
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(
        stbi_load_from_memory(data, size, &width, &height, &channels, 4), stbi_image_free);
    if (!rgba) {
        error = std::string("cannot decode the image: ") + stbi_failure_reason();
        return std::nullopt;
    }
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    const stbi_uc* source = rgba.get();
    for (std::size_t i = 0, pixels = static_cast<std::size_t>(width) * height; i < pixels; ++i) {
        // Each colour is mixed with white by its alpha: 200 at alpha 128 gives (200 * 128 + 255 *
        // 127) / 255 = 227. Alpha 0 gives 255, and alpha 255 leaves the colour as it was.
        const unsigned alpha = source[i * 4 + 3];
        for (int c = 0; c < 3; ++c)
            image.pixels[i * 3 + c] =
                static_cast<unsigned char>((source[i * 4 + c] * alpha + 255 * (255 - alpha)) / 255);
    }
    return image;
}

RgbImage FitWithin(const RgbImage& image, int maxWidth, int maxHeight) {
    if (image.width <= maxWidth && image.height <= maxHeight)
        return image;
    const double scale = std::min(static_cast<double>(maxWidth) / image.width,
                                  static_cast<double>(maxHeight) / image.height);
    RgbImage scaled;
    // The smaller scale rules: 1000 x 500 within 300 x 300 becomes 300 x 150. A very thin picture
    // would round to 0, so a side is at least 1.
    scaled.width = std::max(1, static_cast<int>(image.width * scale + 0.5));
    scaled.height = std::max(1, static_cast<int>(image.height * scale + 0.5));
    scaled.pixels.resize(static_cast<std::size_t>(scaled.width) * scaled.height * 3);
    stbir_resize_uint8(image.pixels.data(), image.width, image.height, image.width * 3,
                       scaled.pixels.data(), scaled.width, scaled.height, scaled.width * 3, 3);
    return scaled;
}

std::string EncodeBitmapFile(const RgbImage& image) {
    constexpr std::uint32_t kHeaderBytes = 14 + 40;
    // Rounded up to a multiple of 4: 5 pixels are 15 bytes in a row of 16, and the loop below adds
    // the missing one.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.width) * 3 + 3) / 4 * 4;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(image.height);
    std::string file;
    file.reserve(kHeaderBytes + imageBytes);
    file += "BM";
    PutLittleEndian(file, kHeaderBytes + imageBytes, 4);
    PutLittleEndian(file, 0, 4); // reserved
    PutLittleEndian(file, kHeaderBytes, 4);
    PutLittleEndian(file, 40, 4); // info header size
    PutLittleEndian(file, static_cast<std::uint32_t>(image.width), 4);
    PutLittleEndian(file, static_cast<std::uint32_t>(image.height), 4); // positive: bottom-up
    PutLittleEndian(file, 1, 2);                                        // planes
    PutLittleEndian(file, 24, 2);                                       // bits per pixel
    PutLittleEndian(file, 0, 4);                                        // no compression
    PutLittleEndian(file, imageBytes, 4);
    PutLittleEndian(file, 2835, 4); // 72 dots per inch, in dots per metre
    PutLittleEndian(file, 2835, 4);
    PutLittleEndian(file, 0, 4); // no colour table
    PutLittleEndian(file, 0, 4);
    // The row has to be signed, since the loop ends by going below 0.
    for (int row = image.height - 1; row >= 0; --row) {
        const unsigned char* pixel =
            image.pixels.data() + static_cast<std::size_t>(row) * image.width * 3;
        for (int x = 0; x < image.width; ++x, pixel += 3) {
            file.push_back(static_cast<char>(pixel[2])); // blue, green, red
            file.push_back(static_cast<char>(pixel[1]));
            file.push_back(static_cast<char>(pixel[0]));
        }
        file.append(rowBytes - static_cast<std::uint32_t>(image.width) * 3, '\0');
    }
    return file;
}

} // namespace ulklibrary
