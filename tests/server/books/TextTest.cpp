#include "server/books/Chapters.h"
#include "server/books/IndexBuilder.h"
#include "server/books/VisibleText.h"
#include "server/library/TextSearch.h"
#include "text/Windows1252.h"

#include <gtest/gtest.h>

namespace ulklibrary {
namespace {

struct VisibleCase {
    const char* name;
    std::string markup;
    std::string visible;
};

void PrintTo(const VisibleCase& c, std::ostream* out) {
    *out << c.name;
}

class VisibleTextTest : public testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleTextTest, ReadsMarkupAsTheReaderShowsIt) {
    EXPECT_EQ(VisibleText(GetParam().markup), GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VisibleTextTest,
    testing::Values(
        VisibleCase{"Empty", "", ""},
        VisibleCase{"WhitespaceCollapsed", "  Hello   world  ", "Hello world"},
        VisibleCase{"LineBreaksBecomeBlanks", "Line one\n\n  Line two", "Line one Line two"},
        // The run builder puts a blank between runs unless one ends in a blank.
        VisibleCase{"BlankBetweenRuns", "Hello<B>world</B>", "Hello world"},
        VisibleCase{"NoBlankAfterBlank", "Hello <B>world</B>", "Hello world"},
        VisibleCase{"ParagraphsSeparate", "<H1>Title</H1>Text<P>More", "Title Text More"},
        VisibleCase{"UnterminatedTagDropped", "a<b", "a"},
        VisibleCase{"LessThanAsText", "a < b and x<>y", "a < b and x<>y"},
        VisibleCase{"DigitStartsATag", "x<5 and y>3", "x 3"},
        VisibleCase{"AnchorTextKept", "See <A href=page3>the page</A>.", "See the page ."},
        VisibleCase{"UnknownTagsDropped", "<FONT size=3>big</FONT>", "big"},
        VisibleCase{"EntitiesStayText", "&amp;", "&amp;"},
        VisibleCase{"TokenTextCapped", std::string(600, 'x'), std::string(512, 'x')}),
    [](const testing::TestParamInfo<VisibleCase>& info) { return std::string(info.param.name); });

struct SearchCase {
    const char* name;
    const char* text;
    const char* needle;
    bool matchCase;
    bool wholeWord;
    bool found;
};

void PrintTo(const SearchCase& c, std::ostream* out) {
    *out << c.name;
}

class ContainsTextTest : public testing::TestWithParam<SearchCase> {};

TEST_P(ContainsTextTest, MatchesAsAsked) {
    const SearchCase& c = GetParam();
    EXPECT_EQ(ContainsText(c.text, c.needle, c.matchCase, c.wholeWord), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContainsTextTest,
    testing::Values(SearchCase{"AnyCase", "The Quick fox", "quick", false, false, true},
                    SearchCase{"CaseMatters", "The Quick fox", "quick", true, false, false},
                    SearchCase{"CaseMatches", "The Quick fox", "Quick", true, false, true},
                    SearchCase{"InsideAWord", "Foxes run", "fox", false, false, true},
                    SearchCase{"WholeWordRefusesPart", "Foxes run", "fox", false, true, false},
                    SearchCase{"WholeWordAtPunctuation", "a fox-trot", "fox", false, true, true},
                    SearchCase{"WholeWordLaterHit", "foxes and a fox", "fox", false, true, true},
                    SearchCase{"Latin1Case", "\xC9t\xE9", "\xE9t\xE9", false, false, true},
                    SearchCase{"Latin1LetterIsWordByte", "caf\xE9s", "caf", false, true, false},
                    SearchCase{"EmptyNeedle", "text", "", false, false, false},
                    SearchCase{"NeedleLonger", "ab", "abc", false, false, false}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(NormalizeSearchText, CollapsesAndTrims) {
    EXPECT_EQ(NormalizeSearchText("  two \t\r\n words  "), "two words");
    EXPECT_EQ(NormalizeSearchText("   "), "");
}

TEST(Windows1252, ConvertsToUtf8) {
    EXPECT_EQ(windows1252::ToUtf8("a\x80\xE9\x81"), "a\xE2\x82\xAC\xC3\xA9\xEF\xBF\xBD");
}

const std::vector<ContentsEntry> kContents{
    {1, 0, 1, "One"}, {2, 1, 2, "One.a"}, {3, 0, 4, "Two"}, {4, 0, 7, "Three"}};

TEST(Chapters, TopLevelEntriesMakeChapters) {
    EXPECT_EQ(ChapterOfPage(kContents, 0), nullptr);
    EXPECT_EQ(ChapterOfPage(kContents, 3)->title, "One"); // a sub-entry is no chapter
    EXPECT_EQ(ChapterOfPage(kContents, 9)->title, "Three");
    EXPECT_EQ(ChapterRange(kContents, 0, 10), (std::pair{0, 0}));
    EXPECT_EQ(ChapterRange(kContents, 2, 10), (std::pair{1, 3}));
    EXPECT_EQ(ChapterRange(kContents, 5, 10), (std::pair{4, 6}));
    EXPECT_EQ(ChapterRange(kContents, 8, 10), (std::pair{7, 9}));
    EXPECT_EQ(ChapterRange({}, 3, 10), (std::pair{0, 9}));
}

TEST(BuildIndex, OneRowPerWordAndPageWithChapterAndContext) {
    const std::vector<std::string> pages{"<H1>Start</H1>", "The Fox and the fox.", "", "",
                                         "A FOX again, 1234 times."};
    const std::vector<IndexRow> rows = BuildIndex(pages, kContents);
    std::vector<IndexRow> fox;
    for (const IndexRow& row : rows) {
        EXPECT_GE(row.word.size(), 3u);
        EXPECT_NE(row.word, "1234");
        if (windows1252::FoldCase(row.word) == "fox")
            fox.push_back(row);
    }
    ASSERT_EQ(fox.size(), 2u);
    EXPECT_EQ(fox[0].page, 1);
    EXPECT_EQ(fox[0].word, "Fox");
    EXPECT_EQ(fox[0].chapter, "One");
    EXPECT_EQ(fox[0].context, "The Fox and the fox.");
    EXPECT_EQ(fox[1].page, 4);
    EXPECT_EQ(fox[1].chapter, "Two");
}

TEST(ContextAround, CutsAtBlanksAndMarksTheCuts) {
    const std::string text = "one two three four five six seven eight nine ten eleven twelve "
                             "thirteen fourteen fifteen";
    const std::size_t at = text.find("eight");
    const std::string context = ContextAround(text, at, 5);
    EXPECT_EQ(context.substr(0, 3), "...");
    EXPECT_EQ(context.substr(context.size() - 3), "...");
    EXPECT_NE(context.find("eight"), std::string::npos);
    EXPECT_LE(context.size(), 5u + 2 * 30 + 6);
}

} // namespace
} // namespace ulklibrary
