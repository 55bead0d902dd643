/*
 * Feeds bitmap files built in memory to BitmapBodyReader and checks what ends up in the
 * ServerRequest: info block, pixels and length after a good file, no body after a bad one. Except
 * for the size table, which calls DibImageSize directly, and the cap tests, which drive Consume
 * and Finish themselves, the tests go through ReadFile. It hands over the file piece by piece,
 * stops at the first refusal and passes that outcome to Finish. TenByThree is the well-formed file
 * that the hostile rows spoil.
 */
#include "net/BitmapBodyReader.h"

#include "net/BitmapReply.h"
#include "net/ServerRequest.h"
#include "tests/support/BitmapFileBuilder.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Only a view: the characters must outlive the span. In ReadFile the pieces are string_views into
// the caller's file, so a temporary file lives long enough, until the whole call has returned.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Little-endian, so 60 00 00 00 in hex reads as 96. The top byte is cast before its shift because
// a byte of 0x80 or more shifted by 24 would not fit an int. There is no range check: at + 3 must
// lie inside the vector.
std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// 10 x 3 at 24 bits, image size left to the reader: 3 rows of 32 bytes.
BitmapFileBuilder TenByThree() {
    BitmapFileBuilder builder;
    builder.width = 10;
    builder.height = 3;
    builder.bitsPerPixel = 24;
    // A row is 10 * 24 = 240 bits or 30 bytes, padded to 32, and 3 * 32 = 96.
    builder.pixels.assign(96, '\x5a');
    return builder;
}

// Feeds the file in pieces of pieceSize; the reader's verdict.
bool ReadFile(
    ServerRequest& request, std::string_view file, std::size_t pieceSize = 16384,
    std::function<bool()> isStale = [] { return false; }) {
    BitmapBodyReader reader(request, std::move(isStale));
    bool transferGoing = true;
    // pieceSize must not be 0, or the loop would not advance. An empty file skips the loop, so
    // Finish alone has to refuse it.
    for (std::size_t at = 0; at < file.size() && transferGoing; at += pieceSize) {
        transferGoing = reader.Consume(Bytes(file.substr(at, pieceSize)));
    }
    // Consume cannot know that no more bytes will come, so a file cut short shows up as a failure
    // only here, even when its pieces were accepted.
    return reader.Finish(transferGoing);
}

struct SizeCase {
    // Also becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitsPerPixel;
    // Empty when the size does not fit the 32-bit image-size field.
    std::optional<std::uint32_t> expected;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const SizeCase& row, std::ostream* out) {
    *out << row.name;
}

class DibImageSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(DibImageSizes, PadsRowsTo32Bits) {
    BitmapFileBuilder builder;
    builder.width = GetParam().width;
    builder.height = GetParam().height;
    builder.bitsPerPixel = GetParam().bitsPerPixel;
    EXPECT_EQ(DibImageSize(builder.InfoBlock()), GetParam().expected);
}

// 33 pixels at 1 bit need two 32-bit words, so 8 bytes a row and 16 for two rows; 8 pixels at 32
// bits are 32 bytes with no padding, times 5 is 160. A height of -3 counts as 3 rows. INT32_MIN
// has no positive int32 counterpart, and its 2^31 rows of 4 bytes come to 2^33 bytes.
INSTANTIATE_TEST_SUITE_P(
    Headers, DibImageSizes,
    testing::Values(SizeCase{"TenByThreeAt24", 10, 3, 24, 96u},
                    SizeCase{"TopDownCountsRowsToo", 10, -3, 24, 96u},
                    SizeCase{"OneBitRowsPadToAWord", 33, 2, 1, 16u},
                    SizeCase{"ExactMultipleOf32Bits", 8, 5, 32, 160u},
                    SizeCase{"TooLargeForTheField", 0x7fffffff, 0x7fffffff, 32, std::nullopt},
                    SizeCase{"MostNegativeHeight", 1, INT32_MIN, 8, std::nullopt}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST(BitmapBodyReader, ReadsPixelsAndFillsAMissingImageSize) {
    ServerRequest request;
    request.bodyKind = BodyBitmap;
    const BitmapFileBuilder builder = TenByThree();
    // Pieces of 7 bytes make the parts of the file straddle the calls: the 14-byte file header
    // takes two pieces, and a 40-byte info header ends at byte 54, inside the eighth piece, which
    // also brings the first pixels.
    ASSERT_TRUE(ReadFile(request, builder.File(), 7));

    auto* reply = static_cast<BitmapReply*>(request.body);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(request.bodyLength, 96);
    EXPECT_EQ(ReadU32(reply->infoBlock, 20), 96u);
    std::vector<std::uint8_t> expectedInfoBlock = builder.InfoBlock();
    // 96 fits the lowest byte, so the other three bytes of the field stay 0.
    expectedInfoBlock[20] = 96; // the image-size field, given as 0
    EXPECT_EQ(reply->infoBlock, expectedInfoBlock);
    ASSERT_NE(reply->bitmap, nullptr);
    // The reply's pointer leads into the bitmap's own pixels, not to a second copy, so it is valid
    // only as long as the bitmap.
    EXPECT_EQ(reply->bits, reply->bitmap->Bits());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply->bits), 96), builder.pixels);
}

TEST(BitmapBodyReader, IgnoresBytesAfterThePixels) {
    ServerRequest request;
    request.bodyKind = BodyBitmap;
    // The extra bytes arrive in the same piece as the last pixels; they must neither fail the
    // transfer nor count in bodyLength.
    EXPECT_TRUE(ReadFile(request, TenByThree().File() + "trailing"));
    EXPECT_EQ(request.bodyLength, 96);
}

TEST(BitmapBodyReader, ChecksStaleAfterTheInfoBlockAndEveryPixelRead) {
    BitmapFileBuilder builder;
    builder.width = 1024; // 3 KiB rows, 2 rows: 6 reads of 1024 bytes
    builder.height = 2;
    builder.pixels.assign(6144, '\x11');
    ServerRequest request;
    request.bodyKind = BodyBitmap;
    int checks = 0;
    // The whole file fits one piece of 16384 bytes, so the count comes from the reader splitting
    // the pixels itself, not from the number of Consume calls.
    ASSERT_TRUE(ReadFile(request, builder.File(), 16384, [&] {
        ++checks;
        return false;
    }));
    EXPECT_EQ(checks, 1 + 6);
}

// A request's cap on the bitmap's size: checked on the info header, so a
// bitmap over it stops the transfer before its pixels are allocated or read.
struct CapCase {
    const char* name;
    // The limit applies to the image as painted, at 4 bytes a pixel, not to the pixels in the
    // file. 0 means the request sets no cap.
    std::uint32_t maxBitmapBytes;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitsPerPixel;
    bool accepted;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const CapCase& row, std::ostream* out) {
    *out << row.name;
}

class BitmapCap : public testing::TestWithParam<CapCase> {};

TEST_P(BitmapCap, RefusesALargerBitmapOnItsHeader) {
    const CapCase& row = GetParam();
    BitmapFileBuilder builder;
    builder.width = row.width;
    builder.height = row.height;
    builder.bitsPerPixel = row.bitsPerPixel;
    // Depths up to 8 bits need a colour table, 2 entries at 1 bit. With a full one, the cap is the
    // only reason left to refuse the row.
    if (row.bitsPerPixel <= 8)
        builder.colourTable.assign(std::size_t{1} << row.bitsPerPixel, 0x336699);
    ServerRequest request;
    request.bodyKind = BodyBitmap;
    request.maxBitmapBytes = row.maxBitmapBytes;
    // The file's headers only: the pixels have not come yet.
    const std::string file = builder.File();
    const std::size_t headers = BitmapBodyReader::kFileHeaderSize + builder.InfoBlock().size();
    BitmapBodyReader reader(request, [] { return false; });
    EXPECT_EQ(reader.Consume(Bytes(std::string_view(file).substr(0, headers))), row.accepted);
    EXPECT_EQ(request.failure, row.accepted ? FailureNone : FailureTooLarge);
    // The pixels never came, so even an accepted header must end as a failure with no body kept.
    EXPECT_FALSE(reader.Finish(false));
    EXPECT_EQ(request.body, nullptr);
}

// 32 x 32 at 24 bits is 3072 bytes in the file but 4096 painted. The cap of 4095 lies between the
// two, so a refusal shows that the painted size is the one compared.
INSTANTIATE_TEST_SUITE_P(
    Caps, BitmapCap,
    testing::Values(
        // 3 MiB of pixels, painted as 4 MiB: within the bitmap's own limit.
        CapCase{"NoCapLeavesTheBitmapsOwnLimit", 0, 1024, 1024, 24, true},
        CapCase{"PaintedImageAtTheCap", 32 * 32 * 4, 32, 32, 24, true},
        CapCase{"PaintedImageOverTheCap", 32 * 32 * 4 - 1, 32, 32, 24, false},
        CapCase{"TopDownRowsCountToo", 32 * 32 * 4 - 1, 32, -32, 24, false},
        // 8 KiB of pixels, but 256 KiB once painted.
        CapCase{"FewBitsPerPixelStillPaintFourBytes", 64 * 1024, 256, 256, 1, false}),
    [](const testing::TestParamInfo<CapCase>& info) { return info.param.name; });

struct StaleCase {
    const char* name;
    // 2 is the first pixel read, and the last check there is: the 96 bytes of TenByThree fit one
    // read of 1024.
    int staleFromCheck; // 1: after the info block
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const StaleCase& row, std::ostream* out) {
    *out << row.name;
}

class BitmapStale : public testing::TestWithParam<StaleCase> {};

TEST_P(BitmapStale, FailsAndReleasesEverything) {
    ServerRequest request;
    request.bodyKind = BodyBitmap;
    int checks = 0;
    // With >= the request stays stale once it has become so, however often the reader asks again.
    EXPECT_FALSE(ReadFile(request, TenByThree().File(), 16384,
                          [&] { return ++checks >= GetParam().staleFromCheck; }));
    EXPECT_EQ(request.body, nullptr);
    EXPECT_EQ(request.bodyLength, 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, BitmapStale,
                         testing::Values(StaleCase{"AfterTheInfoBlock", 1},
                                         StaleCase{"DuringThePixels", 2}),
                         [](const testing::TestParamInfo<StaleCase>& info) {
                             return info.param.name;
                         });

// Every malformed or hostile file ends as a failure with nothing kept
// (the sanitizer build checks that nothing leaks).
struct HostileCase {
    const char* name;
    // Changes the builder's fields before the file is made, for headers that lie.
    std::function<void(BitmapFileBuilder&)> spoil;
    // Changes the finished bytes, for files that end too early; by default they pass through as
    // they are.
    std::function<std::string(std::string)> cut = [](std::string file) { return file; };
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const HostileCase& row, std::ostream* out) {
    *out << row.name;
}

class HostileBitmaps : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileBitmaps, FailCleanly) {
    BitmapFileBuilder builder = TenByThree();
    GetParam().spoil(builder);
    ServerRequest request;
    request.bodyKind = BodyBitmap;
    EXPECT_FALSE(ReadFile(request, GetParam().cut(builder.File())));
    EXPECT_EQ(request.body, nullptr);
    EXPECT_EQ(request.bodyLength, 0);
}

// For rows whose headers stay right and whose damage is done by cut alone.
auto Keep = [](BitmapFileBuilder&) {};

INSTANTIATE_TEST_SUITE_P(
    Files, HostileBitmaps,
    testing::Values(
        HostileCase{"NotBM", [](auto& b) { b.fileType = "MB"; }},
        HostileCase{"ShorterThanTheFileHeader", Keep,
                    [](std::string f) { return f.substr(0, 13); }},
        HostileCase{"EmptyBody", Keep, [](std::string) { return std::string(); }},
        HostileCase{"InfoBlockShorterThanAnInfoHeader", [](auto& b) { b.pixelOffset = 14 + 39; }},
        HostileCase{"PixelOffsetBeforeTheFileHeaderEnds", [](auto& b) { b.pixelOffset = 3; }},
        HostileCase{"PixelOffsetFarAway", [](auto& b) { b.pixelOffset = 0xffffffffu; }},
        HostileCase{"CutInTheInfoBlock", Keep, [](std::string f) { return f.substr(0, 30); }},
        HostileCase{"CutInThePixels", Keep,
                    [](std::string f) { return f.substr(0, f.size() - 1); }},
        HostileCase{"HeaderSizeBelow40", [](auto& b) { b.headerSize = 12; }},
        HostileCase{"HeaderSizeBeyondTheBlock", [](auto& b) { b.headerSize = 0x7fffffff; }},
        HostileCase{"UnsupportedDepth", [](auto& b) { b.bitsPerPixel = 7; }},
        HostileCase{"ZeroDepth", [](auto& b) { b.bitsPerPixel = 0; }},
        HostileCase{"RunLengthCompressed", [](auto& b) { b.compression = 1; }},
        HostileCase{"BitFieldsWithoutMasks",
                    [](auto& b) {
                        // Compression 3 means that colour masks describe the pixels, and this row
                        // supplies none.
                        b.compression = 3;
                        b.bitsPerPixel = 32;
                    }},
        // A header of 44 bytes ends inside the masks, which must still lie in the block.
        HostileCase{"BitFieldsMasksBeyondAShortLargerHeader",
                    [](auto& b) {
                        b.compression = 3;
                        b.bitsPerPixel = 32;
                        b.headerSize = 44;
                        b.masks = {0xff0000, 0x00ff00, 0x0000ff};
                        // 10 pixels at 32 bits are 40 bytes a row, 120 for three rows, so the
                        // pixels are complete and only the masks are at fault.
                        b.pixels.assign(120, '\x5a');
                    }},
        HostileCase{"ZeroWidth", [](auto& b) { b.width = 0; }},
        HostileCase{"NegativeWidth", [](auto& b) { b.width = -10; }},
        HostileCase{"ZeroHeight", [](auto& b) { b.height = 0; }},
        HostileCase{"MostNegativeHeight", [](auto& b) { b.height = INT32_MIN; }},
        HostileCase{"AbsurdWidth", [](auto& b) { b.width = 0x7fffffff; }},
        HostileCase{"AbsurdArea",
                    [](auto& b) {
                        // 30000 * 30000 * 4 is 3,600,000,000 bytes, which still fits an unsigned
                        // 32-bit size; the refusal must come from a limit on the bitmap, not from
                        // overflow.
                        b.width = 30000;
                        b.height = 30000;
                        b.bitsPerPixel = 32;
                    }},
        HostileCase{"ImageSizeBeyondTheBitmap", [](auto& b) { b.imageSizeField = 97; }},
        HostileCase{"MoreColoursThanTheDepthAllows",
                    [](auto& b) {
                        // 1 bit allows 2 colours. The table really holds the 3 it claims, so the
                        // count itself is what must be refused.
                        b.bitsPerPixel = 1;
                        b.coloursUsed = 3;
                        b.colourTable = {0, 1, 2};
                    }},
        HostileCase{"ColourTableBeyondTheInfoBlock",
                    [](auto& b) {
                        // With a colours-used field of 0, 8 bits imply 256 entries, far more than
                        // the two in the block.
                        b.bitsPerPixel = 8;
                        b.colourTable = {0, 1};
                    }},
        HostileCase{"ColoursUsedBeyondTheInfoBlock", [](auto& b) { b.coloursUsed = 0xffffffffu; }}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

} // namespace
