/*
 * Decodes image bytes into RGB pixels, choosing the decoder by the leading bytes. Anything but a
 * GIF goes to DecodeImage; a GIF has its header checked for size before stb_image decodes it, and
 * is then flattened onto white.
 */
#include "BookImage.h"

#include <algorithm>
#include <memory>
#include <stb/stb_image.h>

namespace ulklibrary {

namespace {

// The same cap as DecodeImage: a picture is never decoded into gigabytes.
constexpr long long kMaxDecodedPixels = 40'000'000;

bool IsGif(std::string_view bytes) {
    return bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a";
}

} // namespace

std::optional<RgbImage> DecodeBookImage(std::string_view fileBytes, std::string& error) {
    if (!IsGif(fileBytes))
        return DecodeImage(fileBytes, error);
    const auto* data = reinterpret_cast<const stbi_uc*>(fileBytes.data());
    // stb_image takes the length as an int, so a larger size is capped instead of wrapping to a
    // negative number.
    const int size = static_cast<int>(std::min<std::size_t>(fileBytes.size(), INT32_MAX));
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, size, &width, &height, &channels) || width <= 0 ||
        height <= 0) {
        error = "cannot read the GIF header";
        return std::nullopt;
    }
    // Widened before multiplying, because 50,000 x 50,000 is 2,500,000,000 and overflows a 32-bit
    // int.
    if (static_cast<long long>(width) * height > kMaxDecodedPixels) {
        error = "the image is too large (" + std::to_string(width) + " x " +
                std::to_string(height) + ")";
        return std::nullopt;
    }
    // Asks for four channels whatever the file holds, so each pixel takes four bytes below.
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(
        stbi_load_from_memory(data, size, &width, &height, &channels, 4), stbi_image_free);
    if (!rgba) {
        error = std::string("cannot decode the GIF: ") + stbi_failure_reason();
        return std::nullopt;
    }
    // GIF transparency is all or nothing: a clear pixel is white.
    RgbImage image;
    image.width = width;
    image.height = height;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // All samples start white, so the loop copies only pixels with an alpha of at least 128.
    image.pixels.resize(pixels * 3, 255);
    for (std::size_t i = 0; i < pixels; ++i)
        if (rgba.get()[i * 4 + 3] >= 128)
            for (int c = 0; c < 3; ++c)
                image.pixels[i * 3 + c] = rgba.get()[i * 4 + c];
    return image;
}

} // namespace ulklibrary
