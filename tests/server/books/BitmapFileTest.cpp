/*
 * Checks how pictures become pixels and bitmap files: the bytes of an encoded BMP, scaling to a
 * box, the refusal of unreadable images, and the drawing of SVG. The SVG cases share one test,
 * which puts red files on disk, renders the case's drawing and reads one pixel from its lower
 * half. Red there would mean that something outside the drawing was used. Small helpers build the
 * drawings, so that a case in the table states little more than what it adds to a blue bar.
 */
#include "server/books/BitmapFile.h"

#include "server/books/SvgPicture.h"
#include "tests/server/support/EpubFixture.h"
#include "tests/server/support/TestLibrary.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>

namespace ulklibrary {
namespace {

// Reads a little-endian number by going from its last byte down to its first. The bytes 36 00 00
// 00 in hex give 54. The cast to unsigned char keeps bytes from 0x80 up from turning negative, and
// four bytes are the most that fit.
std::uint32_t Field(const std::string& file, std::size_t offset, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(file[offset + i]);
    return value;
}

TEST(EncodeBitmapFile, Writes24BitBottomUpRowsPaddedToFourBytes) {
    RgbImage image;
    // Ten pixels take 30 bytes, which is not a multiple of four, so each row needs two bytes of
    // padding. A width of 4 would hide a missing one.
    image.width = 10;
    image.height = 3;
    image.pixels.assign(10 * 3 * 3, 0);
    image.pixels[0] = 0x11; // top-left pixel: red 0x11, green 0x22, blue 0x33
    image.pixels[1] = 0x22;
    image.pixels[2] = 0x33;
    const std::string file = EncodeBitmapFile(image);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Field(file, 2, 4), file.size());
    // The file header of 14 bytes and the info header of 40 come before the pixels.
    EXPECT_EQ(Field(file, 10, 4), 54u); // pixel data offset
    EXPECT_EQ(Field(file, 14, 4), 40u); // info header size
    EXPECT_EQ(Field(file, 18, 4), 10u);
    // A positive height tells a reader of the format that the rows run from bottom to top.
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

// The width is the tighter side: 200 / 300 is two thirds, and two thirds of 150 is 100. In the box
// of 1200 the image already fits, so its size stays.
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
    // Sixteen bytes are the PNG signature of eight, the seven of " broken" and the literal's
    // closing zero. A right signature is not enough when no image follows it.
    EXPECT_FALSE(DecodeImage(std::string("\x89PNG\r\n\x1a\n broken", 16), error));
}

// Packs three bytes into 24 bits and writes them as four digits of six bits. When the last group
// is short, "=" fills the places without data: the single byte "M", 77, gives digits 19 and 16, so
// "TQ==".
std::string Base64(const std::string& bytes) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
                              << 16;
        if (left > 1)
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
        out += left > 2 ? kDigits[group & 63] : '=';
    }
    return out;
}

// A drawing of 40 x 20 pixels: a blue bar, then what the case adds.
std::string BlueBar(const std::string& more) {
    // The bar covers the upper ten rows and leaves the lower ten to the case. The xlink prefix is
    // declared here because some cases use xlink:href, which would not be well-formed without it.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"20\">"
           "<rect width=\"40\" height=\"10\" fill=\"#0000FF\"/>" +
           more + "</svg>";
}

struct DrawingCase {
    const char* name;
    // The drawing; FOLDER stands for a folder holding red.png, red.css and
    // red.svg, each of which would paint the lower half red.
    std::string svg;
    int width = 0; // 0: refused, error holding reason
    int height = 0;
    // As six hex digits in capitals; when empty, just the size is checked.
    std::string lowerHalf; // the colour drawn at the middle of the lower half
    const char* reason = nullptr;
};

// googletest calls this to show the parameter, which gives the case's name in place of the bytes
// of the struct.
void PrintTo(const DrawingCase& drawing, std::ostream* out) {
    *out << drawing.name;
}

class Drawings : public testing::TestWithParam<DrawingCase> {};

TEST_P(Drawings, AreDrawnWithinBoundsFromNothingOutside) {
    test::TemporaryFolder folder;
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the drawing is rendered.
    std::ofstream(folder.Path() / "red.png", std::ios::binary) << test::EpubFixture::RedPng(40, 10);
    std::ofstream(folder.Path() / "red.css") << "rect { fill: #FF0000 }";
    std::ofstream(folder.Path() / "red.svg") << BlueBar("<rect id=\"r\" y=\"10\" width=\"40\" "
                                                        "height=\"10\" fill=\"#FF0000\"/>");
    std::string svg = GetParam().svg;
    // The folder's path is known only at run time, so the table cannot hold it.
    for (std::size_t at; (at = svg.find("FOLDER")) != std::string::npos;)
        svg.replace(at, 6, folder.Path().string());
    std::string error;
    const std::optional<RgbImage> image = RenderSvg(svg, 1200, error);
    if (!GetParam().width) {
        ASSERT_FALSE(image);
        EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, GetParam().width);
    EXPECT_EQ(image->height, GetParam().height);
    if (GetParam().lowerHalf.empty())
        return;
    // Row at three quarters of the height, column at half the width, three bytes to a pixel. For
    // 40 x 20 that is row 15, column 20: (15 * 40 + 20) * 3 = 1860.
    const std::size_t at =
        (static_cast<std::size_t>(image->height * 3 / 4) * image->width + image->width / 2) * 3;
    char colour[8];
    std::snprintf(colour, sizeof colour, "%02X%02X%02X", image->pixels[at], image->pixels[at + 1],
                  image->pixels[at + 2]);
    EXPECT_EQ(colour, GetParam().lowerHalf);
}

// Entity a is "ha" and each of the ten from b to k names the one before it ten times. Expanding k
// would give 10 to the power of 10 copies, 20 billion bytes, from a very short text.
std::string Laughs() {
    std::string dtd = "<!DOCTYPE svg [<!ENTITY a \"ha\">";
    for (char name = 'b'; name <= 'k'; ++name) {
        const std::string before(1, static_cast<char>(name - 1));
        dtd += std::string("<!ENTITY ") + name + " \"";
        for (int i = 0; i < 10; ++i)
            dtd += "&" + before + ";";
        dtd += "\">";
    }
    return dtd + "]>" + BlueBar("<text>&k;</text>");
}

// Puts the opening parts first and the closing parts after them, so "<g>" and "</g>" twice give
// "<g><g></g></g>", nested. With an empty close the elements stand side by side.
std::string Repeated(const std::string& open, const std::string& close, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += open;
    for (int i = 0; i < times; ++i)
        text += close;
    return text;
}

// White in the lower half means that nothing was drawn there, as with the pictures from files and
// even the one held in a data address. The style sheet rows draw a blue lower half instead, which
// would turn red if red.css were applied. The huge drawing is twice as wide as high, so the limit
// of 1200 makes it 1200 x 600.
INSTANTIATE_TEST_SUITE_P(
    Svg, Drawings,
    testing::Values(
        DrawingCase{"AtItsOwnSize", BlueBar(""), 40, 20, "FFFFFF"},
        DrawingCase{"HugeDeclaredSize",
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000000\" "
                    "height=\"50000000\" viewBox=\"0 0 4 2\"><rect width=\"4\" height=\"2\" "
                    "fill=\"#0000FF\"/></svg>",
                    1200, 600, "0000FF"},
        DrawingCase{"ViewBoxAlone",
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 30 10\"/>", 30, 10,
                    ""},
        DrawingCase{"NoSize", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", 300, 150, ""},
        DrawingCase{"WithoutNamespace",
                    "<svg width=\"40\" height=\"20\"><rect y=\"10\" "
                    "width=\"40\" height=\"10\" fill=\"#0000FF\"/></svg>",
                    40, 20, "0000FF"},
        DrawingCase{"FileByAbsoluteAddress",
                    BlueBar("<image y=\"10\" width=\"40\" height=\"10\" "
                            "href=\"file://FOLDER/red.png\"/>"),
                    40, 20, "FFFFFF"},
        DrawingCase{"FileByRelativeName",
                    BlueBar("<image y=\"10\" width=\"40\" height=\"10\" "
                            "xlink:href=\"red.png\"/>"),
                    40, 20, "FFFFFF"},
        DrawingCase{"DataAddress",
                    BlueBar("<image y=\"10\" width=\"40\" height=\"10\" "
                            "href=\"data:image/png;base64," +
                            Base64(test::EpubFixture::RedPng(40, 10)) + "\"/>"),
                    40, 20, "FFFFFF"},
        DrawingCase{"ElementOfAnotherFile", BlueBar("<use href=\"file://FOLDER/red.svg#r\"/>"), 40,
                    20, "FFFFFF"},
        DrawingCase{"StyleSheetInstruction",
                    "<?xml-stylesheet type=\"text/css\" href=\"file://FOLDER/red.css\"?>" +
                        BlueBar("<rect y=\"10\" width=\"40\" height=\"10\" fill=\"#0000FF\"/>"),
                    40, 20, "0000FF"},
        DrawingCase{"StyleSheetImport",
                    BlueBar("<style>@import url(\"file://FOLDER/red.css\");</style><rect y=\"10\" "
                            "width=\"40\" height=\"10\" fill=\"#0000FF\"/>"),
                    40, 20, "0000FF"},
        DrawingCase{"OwnElementsStay",
                    BlueBar("<defs><rect id=\"own\" y=\"10\" width=\"40\" height=\"10\" "
                            "fill=\"#00FF00\"/></defs><use xlink:href=\"#own\"/>"),
                    40, 20, "00FF00"},
        DrawingCase{"EntityOfItsOwn",
                    "<!DOCTYPE svg [<!ENTITY blue \"#0000FF\">]>" + BlueBar("<text>&blue;</text>"),
                    0, 0, "", "entities of its own"},
        DrawingCase{"BillionLaughs", Laughs(), 0, 0, "", "not a well-formed"},
        DrawingCase{"TooManyElements", BlueBar(Repeated("<g/>", "", kMaxSvgElements + 1)), 0, 0, "",
                    "more than 100000 elements"},
        DrawingCase{"NestedTooDeep", BlueBar(Repeated("<g>", "</g>", 1000)), 0, 0, "",
                    "not a well-formed"},
        DrawingCase{"NotSvg", "<html/>", 0, 0, "", "not an SVG drawing"}),
    [](const testing::TestParamInfo<DrawingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace ulklibrary
