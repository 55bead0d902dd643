// The page tokenizer reads spans at a time; the table-driven reference reads
// one character at a time. Every difference in a token is a fault of the
// former.
#include "GeneratedMarkup.h"
#include "ReferenceTokenizer.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

std::string Repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct ShapeCase {
    const char* name;
    std::string markup;
};

void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.name;
}

class TokenizerShapes : public testing::TestWithParam<ShapeCase> {};

// Each shape after every count of plain characters from 0 to 40, so that it
// meets each place within a span, and after 490 to 530, so that it meets
// the end of a full buffer.
TEST_P(TokenizerShapes, MatchesTheReferenceWhereverItFalls) {
    const std::string& shape = GetParam().markup;
    for (std::size_t lead = 0; lead <= 530; lead = lead == 40 ? 490 : lead + 1) {
        for (const char* prefix : {"", "  ", "<B>", "<P> "}) {
            const std::string markup = prefix + std::string(lead, 'w') + shape;
            const std::string difference = CompareWithReference(markup);
            ASSERT_EQ(difference, "") << "lead " << lead << ", prefix \"" << prefix << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TokenizerShapes,
    testing::Values(
        ShapeCase{"Nothing", ""}, ShapeCase{"Blanks", "a  b   c    d"},
        ShapeCase{"EveryWhitespace", "a \t\n\v\f\r b\r\n\r\nc"},
        ShapeCase{"WhitespaceAtEnd", "a \t "}, ShapeCase{"TagAfterBlanks", "a   <B>b"},
        ShapeCase{"LessThenBlank", "a < b  <  c"}, ShapeCase{"LessAtEnd", "a<"},
        ShapeCase{"LessLessTag", "a<<B>b"}, ShapeCase{"LessLessAtStart", " <<B>b"},
        ShapeCase{"LessGreater", "x<>y<>"}, ShapeCase{"LessBlankAtStart", "<B> < b"},
        ShapeCase{"DigitTag", "x<5 and y>3"}, ShapeCase{"SlashTag", "x</B>y</>z"},
        ShapeCase{"CutOffTag", "x<b"}, ShapeCase{"CutOffEndTag", "x</b"},
        ShapeCase{"LoneLessAtStart", " <"}, ShapeCase{"EmptyTag", "<>x"},
        ShapeCase{"TagWithLessInside", "<B x/<y>z"},
        ShapeCase{"NulsInTextAndTags", "a\0b <B\0x>c\0"s},
        ShapeCase{"HighBytes", "\xFF\xE9 \x80<I>\xA0\xA0"},
        // Characters of two to four bytes, in text and tags, so
        // that the cap meets one of them part way through.
        ShapeCase{"Utf8Text", "\xC3\xA9\xE6\x97\xA5 \xF0\x9F\x98\x80<I>\xD0\xAD"},
        ShapeCase{"LongUtf8Text", Repeated("\xE6\x97\xA5", 600) + "<B>x"},
        ShapeCase{"LongMixedText", Repeated("a\xC3\xA9\xF0\x9F\x98\x80", 200) + "< <<B>"},
        ShapeCase{"LongUtf8Tag", "<A " + Repeated("\xD0\xAD", 600) + ">t"},
        // Not UTF-8: a stray continuation byte after a blank
        // that collapsed once the token was full.
        ShapeCase{"StrayContinuationAfterCollapsedBlank", std::string(511, 'x') + "\t\t\xBC\t>"},
        ShapeCase{"LongTag", "<A " + std::string(600, 'h') + ">t"},
        ShapeCase{"LongTextThenLess", std::string(600, 't') + "< <<B>"},
        ShapeCase{"Headings", "<h1>a</H1><H6>b</h6><H7>c<H0>"},
        ShapeCase{"Anchors", "<A>a</A><a href=x>b</a><A\tx>c<ABBR></A x>"}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(TokenizerAgainstReference, MatchesOnGeneratedPages) {
    for (std::uint32_t seed = 1; seed <= 20000; ++seed) {
        const std::string markup = GeneratedMarkup(seed);
        ASSERT_EQ(CompareWithReference(markup), "")
            << "seed " << seed << ": " << testing::PrintToString(markup);
    }
}

} // namespace
