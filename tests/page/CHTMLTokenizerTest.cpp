/*
 * Feeds CHTMLTokenizer short pieces of markup and compares the tokens it hands out, in order, with
 * lists written by hand. Tokenize drives a fresh tokenizer through Reset, SetInput and NextToken
 * until TokenEnd and copies the results. Two tables of cases run through it: one compares kinds
 * and texts, the other the kind given to a lone tag. Most of the tests at the end drive a
 * tokenizer directly, because they check what surrounds the calls: asking again after the end, a
 * length shorter than the buffer, and a Reset between two inputs.
 */
#include "page/CHTMLTokenizer.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// An owned copy of a token. Tokenize reuses a single HTMLToken for the whole input, so kind and
// text must be copied out before the next call to NextToken.
struct Token {
    int kind;
    std::string text; // empty for TokenEnd, which carries none
    // EXPECT_EQ on whole vectors needs this; a wrong kind, a wrong text and a missing or extra
    // token all fail the same check.
    friend bool operator==(const Token&, const Token&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Token& token) {
        return out << "{" << token.kind << ", \"" << token.text << "\"}";
    }
};

// Returns the tokens of input up to and including the first TokenEnd. The loop has no other way
// out, so a tokenizer that did not report the end would hang the test.
std::vector<Token> Tokenize(const std::string& input) {
    CHTMLTokenizer tokenizer;
    tokenizer.Reset();
    tokenizer.SetInput(input.data(), static_cast<unsigned>(input.size()));
    std::vector<Token> tokens;
    HTMLToken token;
    while (tokenizer.NextToken(token) != TokenEnd)
        tokens.push_back({token.kind, token.text});
    // The loop leaves before storing the end, so it is added here with no text. The expected lists
    // therefore finish with TokenEnd, and an empty input gives a list of one.
    tokens.push_back({TokenEnd, ""});
    return tokens;
}

struct TokenCase {
    const char* name;
    std::string input;
    std::vector<Token> expected;
};

// GoogleTest calls this to describe a parameter. The suite has no name generator, so its tests are
// numbered and this name is what tells a failing case apart.
void PrintTo(const TokenCase& c, std::ostream* out) {
    *out << c.name;
}

class TokenizerCases : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerCases, YieldsExpectedTokens) {
    EXPECT_EQ(Tokenize(GetParam().input), GetParam().expected);
}

// 88 characters more than a token's text keeps; used both as plain text and inside a tag.
const std::string Long600(600, 'x');
const std::string First512(512, 'x');

// Repeats one character that takes three bytes in UTF-8. Kanji(600) is 1800 bytes and the expected
// Kanji(512) is 1536; a cap counted in bytes would keep just 170 whole characters.
std::string Kanji(int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "\xE6\x97\xA5";
    return out;
}

// A tag's text keeps the opening bracket and leaves out the closing one. Text and tags both stop
// at 512 characters, yet the input is consumed to the end of the token: in the long tag, bracket,
// A and blank take 3, 509 of the 600 x's fill the rest, and the t behind it is the next token.
// With 511 x's and two opening brackets, the first bracket is character 512 of the text and the
// second still starts the bold tag.
INSTANTIATE_TEST_SUITE_P(
    Markup, TokenizerCases,
    testing::Values(
        TokenCase{"Empty", "", {{TokenEnd, ""}}},
        TokenCase{"OnlyWhitespace", " \t\r\n ", {{TokenEnd, ""}}},
        TokenCase{
            "CollapsesBlanks", "  Hello   world  ", {{TokenText, "Hello world "}, {TokenEnd, ""}}},
        TokenCase{"KeepsFirstWhitespaceCharacter",
                  "Line one\n\n  Line two",
                  {{TokenText, "Line one\nLine two"}, {TokenEnd, ""}}},
        TokenCase{"BoldAroundText",
                  "Hello<B>world</B>",
                  {{TokenText, "Hello"},
                   {TokenBold, "<B"},
                   {TokenText, "world"},
                   {TokenEndBold, "</B"},
                   {TokenEnd, ""}}},
        TokenCase{"UnterminatedTagIsDropped", "a<b", {{TokenText, "a"}, {TokenEnd, ""}}},
        TokenCase{"UnterminatedEndTagIsDropped", "a</b", {{TokenText, "a"}, {TokenEnd, ""}}},
        TokenCase{"LessBeforeBlankIsText", "a < b", {{TokenText, "a < b"}, {TokenEnd, ""}}},
        TokenCase{"EmptyBracketsInTextAreText", "x<>y", {{TokenText, "x<>y"}, {TokenEnd, ""}}},
        TokenCase{"LessAtEndIsText", "x<", {{TokenText, "x<"}, {TokenEnd, ""}}},
        TokenCase{"LessBlankAtStartIsText", "< b", {{TokenText, "< b"}, {TokenEnd, ""}}},
        TokenCase{"DoubleLessAtStartIsText", "<<b>", {{TokenText, "<<b>"}, {TokenEnd, ""}}},
        TokenCase{"DoubleLessInTextGivesOneBack",
                  "x<<B>",
                  {{TokenText, "x<"}, {TokenBold, "<B"}, {TokenEnd, ""}}},
        TokenCase{
            "DigitStartsATag",
            "x<5 and y>3",
            {{TokenText, "x"}, {TokenUnknownTag, "<5 and y"}, {TokenText, "3"}, {TokenEnd, ""}}},
        TokenCase{"TagHoldsWhitespaceAndSlash",
                  "<B x/<y>z",
                  {{TokenUnknownTag, "<B x/<y"}, {TokenText, "z"}, {TokenEnd, ""}}},
        TokenCase{"TrailingBlankStaysBeforeTag",
                  "Hello <B>",
                  {{TokenText, "Hello "}, {TokenBold, "<B"}, {TokenEnd, ""}}},
        TokenCase{"EmptyTags",
                  "<></>",
                  {{TokenUnknownTag, "<"}, {TokenUnknownEndTag, "</"}, {TokenEnd, ""}}},
        TokenCase{"AmpersandIsText", "&amp;", {{TokenText, "&amp;"}, {TokenEnd, ""}}},
        TokenCase{"ByteFFIsAWordCharacter",
                  "a\xFF"
                  "b<B>\xFF",
                  {{TokenText, "a\xFF"
                               "b"},
                   {TokenBold, "<B"},
                   {TokenText, "\xFF"},
                   {TokenEnd, ""}}},
        TokenCase{
            "HighBytesAreWordCharacters",
            "\xE9t\xE9<I>\x80",
            {{TokenText, "\xE9t\xE9"}, {TokenItalic, "<I"}, {TokenText, "\x80"}, {TokenEnd, ""}}},
        TokenCase{"NulByteIsAWordCharacter",
                  std::string("a\0b", 3),
                  {{TokenText, "a"}, {TokenEnd, ""}}}, // the delivered C string stops at the NUL
        TokenCase{"LongTextKeepsFirst512", Long600, {{TokenText, First512}, {TokenEnd, ""}}},
        TokenCase{"LongTextThenTag",
                  Long600 + "<B>",
                  {{TokenText, First512}, {TokenBold, "<B"}, {TokenEnd, ""}}},
        // The cap counts characters: 512 of three bytes each, none cut.
        TokenCase{"LongUtf8TextKeepsFirst512Characters",
                  Kanji(600) + "<B>",
                  {{TokenText, Kanji(512)}, {TokenBold, "<B"}, {TokenEnd, ""}}},
        TokenCase{"FullBufferWithLessStoredLast",
                  std::string(511, 'x') + "<<B>",
                  {{TokenText, std::string(511, 'x') + "<"}, {TokenBold, "<B"}, {TokenEnd, ""}}},
        TokenCase{
            "LongTagIsConsumedWhole",
            "<A " + Long600 + ">t",
            {{TokenAnchor, "<A " + std::string(509, 'x')}, {TokenText, "t"}, {TokenEnd, ""}}}));

struct TagCase {
    const char* name;
    const char* markup;
    int kind;
};

void PrintTo(const TagCase& c, std::ostream* out) {
    *out << c.name;
}

class TagCases : public testing::TestWithParam<TagCase> {};

// A lone tag must yield its own token and then the end. The count is asserted first because the
// checks after it index the vector.
TEST_P(TagCases, ClassifiesTag) {
    const std::vector<Token> tokens = Tokenize(GetParam().markup);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind, GetParam().kind);
    EXPECT_EQ(tokens[1].kind, TokenEnd);
}

// Letter case does not matter, but what follows the name does. A bold tag with a blank or a
// paragraph tag with attributes is unknown, while anchor, PRE and TARGET accept attributes after a
// blank; an anchor with a tab there is unknown. A name that merely begins like a known one, such
// as ABBR or TABLES, is unknown too, and an anchor or list end tag with attributes becomes
// TokenUnknownEndTag.
INSTANTIATE_TEST_SUITE_P(
    Tags, TagCases,
    testing::Values(
        TagCase{"Bold", "<B>", TokenBold}, TagCase{"LowerBold", "<b>", TokenBold},
        TagCase{"Italic", "<i>", TokenItalic}, TagCase{"Paragraph", "<P>", TokenParagraph},
        TagCase{"LowerParagraph", "<p>", TokenParagraph},
        TagCase{"ParagraphWithAttributes", "<P class=x>", TokenUnknownTag},
        TagCase{"BoldWithBlank", "<B >", TokenUnknownTag}, TagCase{"H1", "<H1>", TokenH1},
        TagCase{"LowerH2", "<h2>", TokenH2}, TagCase{"H3", "<H3>", TokenH3},
        TagCase{"H4", "<H4>", TokenH4}, TagCase{"H5", "<H5>", TokenH5},
        TagCase{"H6", "<H6>", TokenH6}, TagCase{"H7", "<H7>", TokenUnknownTag},
        TagCase{"AnchorWithHref", "<a href=page3>", TokenAnchor},
        TagCase{"BareAnchor", "<A>", TokenAnchor}, TagCase{"Abbr", "<ABBR>", TokenUnknownTag},
        TagCase{"AnchorWithTab", "<A\thref=x>", TokenUnknownTag},
        TagCase{"EndBold", "</B>", TokenEndBold}, TagCase{"EndItalic", "</i>", TokenEndItalic},
        TagCase{"EndParagraph", "</p>", TokenEndParagraph}, TagCase{"EndH1", "</H1>", TokenEndH1},
        TagCase{"EndH6", "</H6>", TokenEndH6}, TagCase{"EndAnchor", "</a>", TokenEndAnchor},
        TagCase{"EndAnchorWithAttributes", "</A x>", TokenUnknownEndTag},
        TagCase{"EndUnknown", "</FONT>", TokenUnknownEndTag},
        TagCase{"EndEmpty", "</>", TokenUnknownEndTag},
        TagCase{"LineBreak", "<br>", TokenLineBreak}, TagCase{"Pre", "<PRE>", TokenPre},
        TagCase{"PreWithAttribute", "<pre lt>", TokenPre},
        TagCase{"Target", "<TARGET note-1>", TokenTarget},
        TagCase{"TableCell", "<Td>", TokenTableCell},
        TagCase{"Tabular", "<TABLES>", TokenUnknownTag}, TagCase{"Su", "<SU>", TokenUnknownTag},
        TagCase{"EndCode", "</CODE>", TokenEndCode},
        TagCase{"EndTarget", "</target>", TokenEndTarget},
        TagCase{"EndListWithAttributes", "</UL x>", TokenUnknownEndTag}));

// The attributes stay in the token's text after the name, so code that handles a link can read
// them from there.
TEST(Tokenizer, AnchorKeepsItsAttributes) {
    const std::vector<Token> tokens = Tokenize("<A href=page3>next</A>");
    ASSERT_GE(tokens.size(), 1u);
    EXPECT_EQ(tokens[0], (Token{TokenAnchor, "<A href=page3"}));
}

// The second call past the input must give TokenEnd again, both as the return value and in
// token.kind. A new tokenizer takes its input here without a Reset first.
TEST(Tokenizer, KeepsReturningEndAfterEnd) {
    CHTMLTokenizer tokenizer;
    tokenizer.SetInput("x", 1);
    HTMLToken token;
    EXPECT_EQ(tokenizer.NextToken(token), TokenText);
    EXPECT_EQ(tokenizer.NextToken(token), TokenEnd);
    EXPECT_EQ(tokenizer.NextToken(token), TokenEnd);
    EXPECT_EQ(token.kind, TokenEnd);
}

// The 7 characters are 3 of the tag and 4 of the word; the buffer goes on with an end tag and more
// text. A tokenizer that looked for a NUL instead of counting would return TokenEndBold where
// TokenEnd is expected.
TEST(Tokenizer, ReadsNoFurtherThanTheGivenLength) {
    const char page[] = "<B>bold</B>tail";
    CHTMLTokenizer tokenizer;
    tokenizer.SetInput(page, 7); // "<B>bold", no NUL inside
    HTMLToken token;
    EXPECT_EQ(tokenizer.NextToken(token), TokenBold);
    EXPECT_EQ(tokenizer.NextToken(token), TokenText);
    EXPECT_STREQ(token.text, "bold");
    EXPECT_EQ(tokenizer.NextToken(token), TokenEnd);
}

// One tokenizer can serve several inputs: after Reset and before new input it reports the end, and
// SetInput then starts it on the new text with nothing of the old one in front.
TEST(Tokenizer, ResetStartsOver) {
    CHTMLTokenizer tokenizer;
    tokenizer.SetInput("one", 3);
    HTMLToken token;
    tokenizer.NextToken(token);
    tokenizer.Reset();
    EXPECT_EQ(tokenizer.NextToken(token), TokenEnd);
    tokenizer.SetInput("two", 3);
    EXPECT_EQ(tokenizer.NextToken(token), TokenText);
    EXPECT_STREQ(token.text, "two");
}

} // namespace
