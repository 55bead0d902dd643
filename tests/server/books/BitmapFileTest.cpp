#include "server/books/BitmapFile.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace ulklibrary {
namespace {

std::uint32_t Field(const std::string& file, std::size_t offset, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(file[offset + i]);
    return value;
}

TEST(EncodeBitmapFile, Writes24BitBottomUpRowsPaddedToFourBytes) {
    RgbImage image;
    image.width = 10;
    image.height = 3;
    image.pixels.assign(10 * 3 * 3, 0);
    image.pixels[0] = 0x11; // top-left pixel: red 0x11, green 0x22, blue 0x33
    image.pixels[1] = 0x22;
    image.pixels[2] = 0x33;
    const std::string file = EncodeBitmapFile(image);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Field(file, 2, 4), file.size());
    EXPECT_EQ(Field(file, 10, 4), 54u); // pixel data offset
    EXPECT_EQ(Field(file, 14, 4), 40u); // info header size
    EXPECT_EQ(Field(file, 18, 4), 10u);
    EXPECT_EQ(Field(file, 22, 4), 3u);
    EXPECT_EQ(Field(file, 26, 2), 1u);
    EXPECT_EQ(Field(file, 28, 2), 24u);
    EXPECT_EQ(Field(file, 34, 4), 96u); // 3 rows of 32 bytes
    ASSERT_EQ(file.size(), 54u + 96u);
    // The top row comes last, blue first.
    const std::size_t topRow = 54 + 2 * 32;
    EXPECT_EQ(static_cast<unsigned char>(file[topRow]), 0x33);
    EXPECT_EQ(static_cast<unsigned char>(file[topRow + 1]), 0x22);
    EXPECT_EQ(static_cast<unsigned char>(file[topRow + 2]), 0x11);
}

TEST(FitWithin, ScalesDownKeepingProportionsAndNeverUp) {
    RgbImage image;
    image.width = 300;
    image.height = 150;
    image.pixels.assign(300 * 150 * 3, 200);
    const RgbImage small = FitWithin(image, 200, 200);
    EXPECT_EQ(small.width, 200);
    EXPECT_EQ(small.height, 100);
    EXPECT_EQ(small.pixels.size(), 200u * 100u * 3u);
    const RgbImage same = FitWithin(image, 1200, 1200);
    EXPECT_EQ(same.width, 300);
    EXPECT_EQ(same.height, 150);
}

TEST(DecodeImage, RefusesWhatIsNotPngOrJpeg) {
    std::string error;
    EXPECT_FALSE(DecodeImage("GIF89a....", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(DecodeImage(std::string("\x89PNG\r\n\x1a\n broken", 16), error));
}

} // namespace
} // namespace ulklibrary
