/*
 * Checks how a DeviceIndependentBitmap is made from an info block and how its stored rows turn
 * into colours on screen. Builder and Filled turn a table row into a bitmap: Create sees only the
 * info block, and the pixel bytes are copied into Bits() afterwards. The colours are then read
 * back through ToImage or StretchDraw. A second table needs no pixels, since it checks which
 * dimensions Create accepts, with a null result as the refusal.
 */
#include "platform/DeviceIndependentBitmap.h"

#include "tests/support/BitmapFileBuilder.h"

#include <QImage>
#include <QPainter>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Written as alpha, red, green, blue. Alpha is ff in all of them, so a stored 32-bit pixel whose
// fourth byte is 0 must still come out opaque.
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kGreen = 0xff00ff00;
constexpr QRgb kBlue = 0xff0000ff;

// A 2 x 2 bitmap and the colours it must show, as seen on screen.
struct FormatCase {
    const char* name;
    std::uint16_t bitsPerPixel;
    // Becomes a negative height in the header; otherwise the first stored row is the bottom one.
    bool topDown;
    // Each row is padded to 4 bytes. In 24 and 32 bits blue comes first, so 00 00 ff is red;
    // 16-bit pixels have their low byte first, so 00 7c is 0x7c00, which is red with 5 bits per
    // colour.
    std::string pixels; // stored rows, first row first
    // Entries read as 0xRRGGBB: 0xff0000 shows as kRed.
    std::vector<std::uint32_t> colourTable = {};
    // 0 stands for the full table of the depth, which is 2 entries at 1 bit.
    std::uint32_t coloursUsed = 0;
    std::uint32_t compression = 0;
    // In the order red, green, blue, and used with compression 3. With 0x000000ff as the first
    // mask, the bytes ff 00 00 00 are red, where plain 32-bit pixels would make them blue.
    std::vector<std::uint32_t> masks = {};
    // With 40 bytes the masks follow the header; one of 108 bytes has room for them inside.
    std::uint32_t headerSize = 40;
    // The expected colours by place on screen, whatever the order of the stored rows.
    QRgb topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const FormatCase& row, std::ostream* out) {
    *out << row.name;
}

// The image-size field is not set from the row, so the bitmap has to work out the size itself.
BitmapFileBuilder Builder(const FormatCase& row) {
    BitmapFileBuilder builder;
    builder.width = 2;
    builder.height = row.topDown ? -2 : 2;
    builder.bitsPerPixel = row.bitsPerPixel;
    builder.colourTable = row.colourTable;
    builder.coloursUsed = row.coloursUsed;
    builder.compression = row.compression;
    builder.masks = row.masks;
    builder.headerSize = row.headerSize;
    builder.pixels = row.pixels;
    return builder;
}

// Null when Create refuses the header; callers must check before using the result.
std::unique_ptr<DeviceIndependentBitmap> Filled(const FormatCase& row) {
    auto bitmap = DeviceIndependentBitmap::Create(Builder(row).InfoBlock());
    if (bitmap) {
        // A mismatch is reported but does not stop the test, so the copy below is held to the
        // smaller of both sizes and overruns neither buffer.
        EXPECT_EQ(bitmap->BitsSize(), row.pixels.size());
        std::memcpy(bitmap->Bits(), row.pixels.data(),
                    std::min(row.pixels.size(), bitmap->BitsSize()));
    }
    return bitmap;
}

class PixelFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(PixelFormats, ShowTheirColoursTheRightWayUp) {
    const FormatCase& row = GetParam();
    auto bitmap = Filled(row);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->IsTopDown(), row.topDown);
    // The image has its top row at y = 0 for both row orders, so the same four checks serve the
    // whole table.
    const QImage image = bitmap->ToImage();
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(0, 0), row.topLeft);
    EXPECT_EQ(image.pixel(1, 0), row.topRight);
    EXPECT_EQ(image.pixel(0, 1), row.bottomLeft);
    EXPECT_EQ(image.pixel(1, 1), row.bottomRight);
}

using namespace std::string_literals;

// The s suffix keeps the zero bytes inside the literals; a plain C string would end at the first
// one. In OneBitBottomUp the byte 80 is the bottom row: its highest bit is the left pixel, so the
// indices are 1 and 0, white and black. The byte 40 gives 0 and 1 for the top row. In FourBit the
// high half of a byte is the left pixel: 12 is red then green at the bottom, and 30 is blue then
// black at the top.
INSTANTIATE_TEST_SUITE_P(
    Depths, PixelFormats,
    testing::Values(FormatCase{"OneBitBottomUp",
                               1,
                               false,
                               "\x80\0\0\0\x40\0\0\0"s,
                               {0x000000, 0xffffff},
                               0,
                               0,
                               {},
                               40,
                               kBlack,
                               kWhite,
                               kWhite,
                               kBlack},
                    FormatCase{"OneBitTopDown",
                               1,
                               true,
                               "\x80\0\0\0\x40\0\0\0"s,
                               {0x000000, 0xffffff},
                               0,
                               0,
                               {},
                               40,
                               kWhite,
                               kBlack,
                               kBlack,
                               kWhite},
                    FormatCase{"FourBit",
                               4,
                               false,
                               "\x12\0\0\0\x30\0\0\0"s,
                               {0x000000, 0xff0000, 0x00ff00, 0x0000ff},
                               4,
                               0,
                               {},
                               40,
                               kBlue,
                               kBlack,
                               kRed,
                               kGreen},
                    FormatCase{"EightBit",
                               8,
                               false,
                               "\x01\x02\0\0\x03\0\0\0"s,
                               {0x000000, 0xff0000, 0x00ff00, 0x0000ff},
                               4,
                               0,
                               {},
                               40,
                               kBlue,
                               kBlack,
                               kRed,
                               kGreen},
                    // Indices beyond a short colour table show black instead of reading past it.
                    FormatCase{"EightBitIndexBeyondTheTable",
                               8,
                               true,
                               "\x05\x01\0\0\x00\x01\0\0"s,
                               {0x000000, 0xff0000},
                               2,
                               0,
                               {},
                               40,
                               kBlack,
                               kRed,
                               kBlack,
                               kRed},
                    FormatCase{"SixteenBit555",
                               16,
                               false,
                               "\x00\x7c\x1f\x00\xe0\x03\xff\x7f"s,
                               {},
                               0,
                               0,
                               {},
                               40,
                               kGreen,
                               kWhite,
                               kRed,
                               kBlue},
                    FormatCase{"SixteenBit565Fields",
                               16,
                               false,
                               "\x00\xf8\xe0\x07\x1f\x00\xff\xff"s,
                               {},
                               0,
                               3,
                               {0xf800, 0x07e0, 0x001f},
                               40,
                               kBlue,
                               kWhite,
                               kRed,
                               kGreen},
                    FormatCase{"TwentyFourBit",
                               24,
                               false,
                               "\x00\x00\xff\x00\xff\x00\0\0\xff\x00\x00\xff\xff\xff\0\0"s,
                               {},
                               0,
                               0,
                               {},
                               40,
                               kBlue,
                               kWhite,
                               kRed,
                               kGreen},
                    FormatCase{"TwentyFourBitTopDown",
                               24,
                               true,
                               "\x00\x00\xff\x00\xff\x00\0\0\xff\x00\x00\xff\xff\xff\0\0"s,
                               {},
                               0,
                               0,
                               {},
                               40,
                               kRed,
                               kGreen,
                               kBlue,
                               kWhite},
                    FormatCase{"ThirtyTwoBit",
                               32,
                               false,
                               "\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00"s,
                               {},
                               0,
                               0,
                               {},
                               40,
                               kBlue,
                               kWhite,
                               kRed,
                               kGreen},
                    FormatCase{"ThirtyTwoBitFieldsInALargerHeader",
                               32,
                               false,
                               "\xff\x00\x00\x00\x00\xff\x00\x00\x00\x00\xff\x00\xff\xff\xff\x00"s,
                               {},
                               0,
                               3,
                               {0x000000ff, 0x0000ff00, 0x00ff0000},
                               108,
                               kBlue,
                               kWhite,
                               kRed,
                               kGreen}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// Painting turns every pixel into 32 bits, so a bitmap of few bits per pixel
// can hide a huge image in little pixel memory.
struct PaintSizeCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitsPerPixel;
    // Whether Create returns a bitmap for these dimensions.
    bool accepted;
};

// Shows the row's name in test listings instead of its fields.
void PrintTo(const PaintSizeCase& row, std::ostream* out) {
    *out << row.name;
}

class PaintSizes : public testing::TestWithParam<PaintSizeCase> {};

TEST_P(PaintSizes, StayWithinThePixelMemoryLimit) {
    const PaintSizeCase& row = GetParam();
    BitmapFileBuilder builder;
    builder.width = row.width;
    builder.height = row.height;
    builder.bitsPerPixel = row.bitsPerPixel;
    // Depths up to 8 bits need a colour table. A full one, 256 entries at 8 bits, leaves the
    // dimensions as the only reason for a refusal.
    if (row.bitsPerPixel <= 8) {
        builder.colourTable.assign(std::size_t{1} << row.bitsPerPixel, 0);
    }
    // No pixel memory is prepared by the test: the decision rests on the header alone.
    const auto bitmap = DeviceIndependentBitmap::Create(builder.InfoBlock());
    EXPECT_EQ(bitmap != nullptr, row.accepted);
    if (bitmap) {
        // Counts 4 bytes per painted pixel in 64 bits. Height() has to be a plain row count here:
        // a negative one would turn into a huge unsigned number and fail the top-down row.
        EXPECT_LE(std::uint64_t{4} * static_cast<std::uint64_t>(bitmap->Width()) *
                      static_cast<std::uint64_t>(bitmap->Height()),
                  DeviceIndependentBitmap::kMaxPixelBytes);
    }
}

// 4096 x 4096 pixels at 4 bytes are 64 MiB and pass at 32 bits as well as at 1 bit; one more row
// is refused. At 1 bit, 16384 x 16384 takes only 32 MiB as stored but 1 GiB when painted, so a
// limit on the stored size alone would miss it.
INSTANTIATE_TEST_SUITE_P(
    Dimensions, PaintSizes,
    testing::Values(PaintSizeCase{"TrueColourAtTheLimit", 4096, 4096, 32, true},
                    PaintSizeCase{"OneBitAtTheLimit", 4096, -4096, 1, true},
                    PaintSizeCase{"OneBitLargestDimensions", 16384, 16384, 1, false},
                    PaintSizeCase{"OneBitLargestDimensionsTopDown", 16384, -16384, 1, false},
                    PaintSizeCase{"FourBitHalfOfThem", 16384, 8192, 4, false},
                    PaintSizeCase{"EightBitOneRowTooMany", 4096, 4097, 8, false}),
    [](const testing::TestParamInfo<PaintSizeCase>& info) { return info.param.name; });

TEST(DeviceIndependentBitmap, StretchesOntoTheTargetRectangle) {
    // Stored bottom row first: red and green below, blue and white above. The expected colours
    // stay unset because this test checks the target instead.
    const FormatCase row{"", 24, false,
                         "\x00\x00\xff\x00\xff\x00\0\0\xff\x00\x00\xff\xff\xff\0\0"s};
    auto bitmap = Filled(row);
    ASSERT_NE(bitmap, nullptr);
    QImage target(6, 6, QImage::Format_RGB32);
    target.fill(kBlack);
    {
        // The inner block ends the painter, and with it the drawing, before the target's pixels
        // are read.
        QPainter painter(&target);
        // Each source pixel covers a 2 x 2 square of the target, from 2 to 5 in both directions;
        // the checks below look at the outer corners.
        bitmap->StretchDraw(painter, QRect(2, 2, 4, 4));
    }
    EXPECT_EQ(target.pixel(0, 0), kBlack); // outside the rectangle
    EXPECT_EQ(target.pixel(2, 2), kBlue);
    EXPECT_EQ(target.pixel(5, 2), kWhite);
    EXPECT_EQ(target.pixel(2, 5), kRed);
    EXPECT_EQ(target.pixel(5, 5), kGreen);
}

TEST(DeviceIndependentBitmap, KeepsTheInfoBlockAndFillsAMissingImageSize) {
    BitmapFileBuilder builder;
    builder.width = 10;
    builder.height = 3;
    auto bitmap = DeviceIndependentBitmap::Create(builder.InfoBlock());
    ASSERT_NE(bitmap, nullptr);
    // Ten pixels take 30 bytes, padded to 32; three such rows give the 96 below.
    EXPECT_EQ(bitmap->BytesPerRow(), 32u);
    EXPECT_EQ(bitmap->BitsSize(), 96u);
    std::vector<std::uint8_t> expected = builder.InfoBlock();
    // Byte 20 is the lowest byte of the image-size field. 96 fits in it and the other three stay
    // 0, so the rest of the block must match the input exactly.
    expected[20] = 96;
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap->InfoBlock().begin(), bitmap->InfoBlock().end()),
              expected);
}

} // namespace
