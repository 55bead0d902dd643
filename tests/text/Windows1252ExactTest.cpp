#include "text/Utf8.h"
#include "text/Windows1252.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A client of the code page must get back exactly the bytes it sent, and
// every character must stay one byte so that offsets agree in both forms.
TEST(Windows1252Exact, EveryByteGoesToUtf8AndBackUnchanged) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string unicode = windows1252::ToUtf8Exact(all);
    EXPECT_TRUE(utf8::IsValid(unicode));
    EXPECT_EQ(utf8::CountCodePoints(unicode), all.size());
    EXPECT_EQ(windows1252::FromUtf8Exact(unicode), all);
}

struct ExactCase {
    const char* name;
    std::string utf8;
    std::string bytes;
};

class Windows1252FromUtf8Exact : public testing::TestWithParam<ExactCase> {};

TEST_P(Windows1252FromUtf8Exact, GivesOneByteForEachCharacter) {
    const ExactCase& c = GetParam();
    EXPECT_EQ(windows1252::FromUtf8Exact(c.utf8), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Windows1252FromUtf8Exact,
    testing::Values(ExactCase{"Latin", "caf\xC3\xA9 \xE2\x82\xAC\xE2\x80\x9C", "caf\xE9 \x80\x93"},
                    ExactCase{"Cyrillic", "\xD0\xAD\xD1\x82\xD0\xB0 x", "??? x"},
                    ExactCase{"Astral", "a\xF0\x9F\x98\x80z", "a?z"},
                    // The letter without its accent would change what an
                    // offset after it counts.
                    ExactCase{"CombiningAccent", "e\xCC\x81", "e?"},
                    ExactCase{"UndefinedByteCharacter", "\xC2\x81", "\x81"},
                    ExactCase{"Malformed", "a\x80\xE6\x97", "a???"}),
    [](const testing::TestParamInfo<ExactCase>& info) { return info.param.name; });

TEST(Windows1252Exact, EachByteIsItsCharacterOfTheCodePage) {
    EXPECT_EQ(windows1252::ToUtf8Exact("caf\xE9\x80"), "caf\xC3\xA9\xE2\x82\xAC"); // é, euro
    EXPECT_EQ(windows1252::ToUtf8Exact("\x93\x9F\xFF"), "\xE2\x80\x9C\xC5\xB8\xC3\xBF");
    EXPECT_EQ(windows1252::ToUtf8Exact("\x81"), "\xC2\x81"); // undefined: kept as a control
}

TEST(Windows1252Exact, ByteForKnowsTheHighCharacters) {
    EXPECT_EQ(windows1252::ByteFor(0x20AC), 0x80);
    EXPECT_EQ(windows1252::ByteFor(0x0178), 0x9F);
    EXPECT_EQ(windows1252::ByteFor(0x00E9), 0xE9);
    EXPECT_EQ(windows1252::ByteFor(0x0080), -1); // the euro's byte is taken
    EXPECT_EQ(windows1252::ByteFor(0x0100), -1);
}

} // namespace
