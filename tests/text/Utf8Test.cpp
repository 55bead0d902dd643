/*
 * Checks the UTF-8 helpers against byte strings written out by hand. The table covers decoding a
 * single position; the later tests cover whole strings: repairing, validating, counting, cutting
 * and appending. One rule joins them: a malformed byte counts as one character of its own and is
 * replaced by U+FFFD, whose bytes are EF BF BD.
 */
#include "text/Utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct DecodeCase {
    const char* name;
    // Built from a literal, so it would end at the first zero byte.
    std::string bytes;
    char32_t codePoint;
    std::size_t length;
};

class Utf8Decode : public testing::TestWithParam<DecodeCase> {};

// Malformed rows expect length 1 even when more bytes follow, so decoding resumes at the very next
// byte. C0 AF would otherwise give 0x2F, a slash, and ED A0 80 the surrogate 0xD800.
TEST_P(Utf8Decode, ReadsOneCharacterOrOneMalformedByte) {
    const DecodeCase& c = GetParam();
    const utf8::Decoded decoded = utf8::DecodeAt(c.bytes, 0);
    EXPECT_EQ(decoded.codePoint, c.codePoint);
    EXPECT_EQ(decoded.length, c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Decode,
    testing::Values(DecodeCase{"Ascii", "a", U'a', 1}, DecodeCase{"TwoBytes", "\xC3\xA9", U'é', 2},
                    DecodeCase{"ThreeBytes", "\xE6\x97\xA5", U'日', 3},
                    DecodeCase{"FourBytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
                    DecodeCase{"StrayContinuation", "\x80x", utf8::kReplacement, 1},
                    DecodeCase{"CutSequence", "\xE6\x97", utf8::kReplacement, 1},
                    DecodeCase{"Overlong", "\xC0\xAF", utf8::kReplacement, 1},
                    DecodeCase{"Surrogate", "\xED\xA0\x80", utf8::kReplacement, 1},
                    DecodeCase{"AboveUnicode", "\xF4\x90\x80\x80", utf8::kReplacement, 1},
                    DecodeCase{"Windows1252Letter", "\xE9t\xE9", utf8::kReplacement, 1}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(Utf8, SanitizedKeepsValidTextAndReplacesEachMalformedByte) {
    const std::string valid = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC";
    EXPECT_EQ(utf8::Sanitized(valid), valid);
    EXPECT_TRUE(utf8::IsValid(valid));
    // Two stray bytes become two characters: a text's length in characters
    // is the same however a client reads it.
    EXPECT_EQ(utf8::Sanitized("a\x80\xFF"
                              "b"),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
    EXPECT_FALSE(utf8::IsValid("a\x80"));
    // "ab" takes bytes 0 and 1 and the accented letter 2 and 3, so the cut sequence starts at 4.
    EXPECT_EQ(utf8::FirstMalformedByte("ab\xC3\xA9\xE6\x97"), 4u);
    EXPECT_EQ(utf8::FirstMalformedByte(valid), std::string_view::npos);
    EXPECT_TRUE(utf8::IsValid(utf8::Sanitized("\xE6\x97 \xF0\x9F")));
}

TEST(Utf8, CountsAndFindsCharactersNotBytes) {
    // The characters take 2, 1, 3, 4 and 1 bytes, so they start at 0, 2, 3, 6 and 10.
    const std::string text = "\xC3\xA9t\xE6\x97\xA5\xF0\x9F\x98\x80!";
    EXPECT_EQ(utf8::CountCodePoints(text), 5u);
    EXPECT_EQ(utf8::ByteOffsetOf(text, 0), 0u);
    EXPECT_EQ(utf8::ByteOffsetOf(text, 2), 3u);
    EXPECT_EQ(utf8::ByteOffsetOf(text, 3), 6u);
    EXPECT_EQ(utf8::ByteOffsetOf(text, 5), text.size());
    // An index past the last character gives the end of the text, just as index 5 does.
    EXPECT_EQ(utf8::ByteOffsetOf(text, 9), text.size());
    EXPECT_EQ(utf8::PrefixOf(text, 3), "\xC3\xA9t\xE6\x97\xA5");
}

TEST(Utf8, AppendWritesEveryFormAndRefusesWhatIsNoCharacter) {
    std::string out;
    for (const char32_t c : {U'a', U'é', U'日', char32_t{0x1F600}})
        utf8::Append(out, c);
    EXPECT_EQ(out, "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80");
    std::string bad;
    // A surrogate, then the first value above 0x10FFFF: each adds a replacement character instead
    // of being dropped.
    utf8::Append(bad, 0xD800);
    utf8::Append(bad, 0x110000);
    EXPECT_EQ(bad, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
