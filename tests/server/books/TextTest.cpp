/*
 * Table-driven and plain tests follow a book's text from markup to search results. Markup becomes
 * visible text, that text is searched and indexed, and each index row takes its chapter from the
 * contents and its context from the page. The last suite runs the same markup through RunBuilder
 * and through MapVisibleText and compares character offsets, because a hit found in one text has
 * to land on the same word in the other. The tests share only the constant kContents, so they can
 * run in any order.
 */
#include "page/RunBuilder.h"
#include "server/books/Chapters.h"
#include "server/books/IndexBuilder.h"
#include "server/books/VisibleText.h"
#include "server/library/TextSearch.h"
#include "text/Utf8.h"
#include "text/Windows1252.h"

#include <gtest/gtest.h>

namespace ulklibrary {
namespace {

// markup and visible are std::string, not const char*, because the capped case builds its 600 and
// 512 characters at run time.
struct VisibleCase {
    const char* name;
    std::string markup;
    std::string visible;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const VisibleCase& c, std::ostream* out) {
    *out << c.name;
}

class VisibleTextTest : public testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleTextTest, ReadsMarkupAsTheReaderShowsIt) {
    EXPECT_EQ(VisibleText(GetParam().markup), GetParam().visible);
}

// "<" opens a tag only before certain characters: a blank or ">" after it leaves it as text, while
// a digit opens one. So in "x<5 and y>3" everything from "<5" to ">" is dropped, and the runs "x"
// and "3" are joined by a blank. In the capped case the 88 characters past 512 are lost, not
// carried into a second run.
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

// A hit refused as part of a word must not end the search: in "foxes and a fox" the first hit
// fails and the last one counts. The byte after "caf" in "cafés" is 0xC3, the first of a two-byte
// letter, and has to count as part of the word. An empty needle matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ContainsTextTest,
    testing::Values(SearchCase{"AnyCase", "The Quick fox", "quick", false, false, true},
                    SearchCase{"CaseMatters", "The Quick fox", "quick", true, false, false},
                    SearchCase{"CaseMatches", "The Quick fox", "Quick", true, false, true},
                    SearchCase{"InsideAWord", "Foxes run", "fox", false, false, true},
                    SearchCase{"WholeWordRefusesPart", "Foxes run", "fox", false, true, false},
                    SearchCase{"WholeWordAtPunctuation", "a fox-trot", "fox", false, true, true},
                    SearchCase{"WholeWordLaterHit", "foxes and a fox", "fox", false, true, true},
                    SearchCase{"Latin1Case", "\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false, false,
                               true},
                    SearchCase{"Latin1LetterIsWordByte", "caf\xC3\xA9s", "caf", false, true, false},
                    SearchCase{"EmptyNeedle", "text", "", false, false, false},
                    SearchCase{"NeedleLonger", "ab", "abc", false, false, false}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(NormalizeSearchText, CollapsesAndTrims) {
    EXPECT_EQ(NormalizeSearchText("  two \t\r\n words  "), "two words");
    // Blank input becomes an empty string, which ContainsText then finds nowhere.
    EXPECT_EQ(NormalizeSearchText("   "), "");
}

// The second value is the level, 0 for a chapter, and the third is the page where the entry
// starts.
const std::vector<ContentsEntry> kContents{
    {1, 0, 1, "One"}, {2, 1, 2, "One.a"}, {3, 0, 4, "Two"}, {4, 0, 7, "Three"}};

TEST(Chapters, TopLevelEntriesMakeChapters) {
    // Page 0 lies before the first chapter, which starts on page 1, so there is no entry to
    // return.
    EXPECT_EQ(ChapterOfPage(kContents, 0), nullptr);
    EXPECT_EQ(ChapterOfPage(kContents, 3)->title, "One"); // a sub-entry is no chapter
    EXPECT_EQ(ChapterOfPage(kContents, 9)->title, "Three");
    EXPECT_EQ(ChapterRange(kContents, 0, 10), (std::pair{0, 0}));
    // A range ends one page before the next top-level entry. "One" starts at 1 and "Two" at 4,
    // giving 1 to 3; the sub-entry on page 2 does not split it.
    EXPECT_EQ(ChapterRange(kContents, 2, 10), (std::pair{1, 3}));
    EXPECT_EQ(ChapterRange(kContents, 5, 10), (std::pair{4, 6}));
    // The last chapter runs to the last page, 10 - 1 = 9.
    EXPECT_EQ(ChapterRange(kContents, 8, 10), (std::pair{7, 9}));
    // Without contents the whole book is one range.
    EXPECT_EQ(ChapterRange({}, 3, 10), (std::pair{0, 9}));
}

TEST(BuildIndex, OneRowPerWordAndPageWithChapterAndContext) {
    // Page 1 holds the word twice in two spellings, yet must give one row with the first spelling.
    // Page 4 is the first page of "Two".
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
    // An ASSERT, since the lines below index fox[0] and fox[1].
    ASSERT_EQ(fox.size(), 2u);
    EXPECT_EQ(fox[0].page, 1);
    EXPECT_EQ(fox[0].word, "Fox");
    EXPECT_EQ(fox[0].chapter, "One");
    // Fewer than 30 characters stand on either side of the word, so nothing is cut and no dots are
    // added.
    EXPECT_EQ(fox[0].context, "The Fox and the fox.");
    EXPECT_EQ(fox[1].page, 4);
    EXPECT_EQ(fox[1].chapter, "Two");
}

TEST(ContextAround, CutsAtBlanksAndMarksTheCuts) {
    const std::string text = "one two three four five six seven eight nine ten eleven twelve "
                             "thirteen fourteen fifteen";
    // "eight" starts at byte 34 and more than 30 characters follow it, so both sides have to be
    // cut.
    const std::size_t at = text.find("eight");
    const std::string context = ContextAround(text, at, 5);
    EXPECT_EQ(context.substr(0, 3), "...");
    EXPECT_EQ(context.substr(context.size() - 3), "...");
    EXPECT_NE(context.find("eight"), std::string::npos);
    // At most the 5 bytes of the word, 30 on each side and two "..." marks: 71. Bytes equal
    // characters here because the text is ASCII.
    EXPECT_LE(context.size(), 5u + 2 * 30 + 6);
}

struct ScriptCase {
    const char* name;
    std::string markup;
    // It must occur only once, since both texts are searched with find, which returns the first
    // hit.
    std::string word; // UTF-8, once in the page
};

void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.name;
}

class ScriptOffsets : public testing::TestWithParam<ScriptCase> {};

// Offsets count code points on both sides: the word found in the server's
// text maps to the reader's offsets of the same word, which the run
// builder gives, and back.
TEST_P(ScriptOffsets, TheServerPlacesAWordAtTheReadersCharacterOffsets) {
    const ScriptCase& c = GetParam();
    std::string reader; // the runs' text; Length() counts its characters
    int readerCharacters = 0;
    RunBuilder builder(c.markup.data(), static_cast<unsigned int>(c.markup.size()));
    MarkupRun run;
    while (builder.NextRun(run)) {
        // The blank before a run is a flag, not part of tokenText, but Length() counts it. Leaving
        // it out here would make the check after the loop fail.
        if (run.leadingBlank)
            reader += ' ';
        reader += run.tokenText;
        readerCharacters += run.Length();
    }
    ASSERT_EQ(utf8::CountCodePoints(reader), static_cast<std::size_t>(readerCharacters));
    const std::size_t readerByte = reader.find(c.word);
    ASSERT_NE(readerByte, std::string::npos) << reader;
    const int start = static_cast<int>(utf8::CountCodePoints(reader.substr(0, readerByte)));
    const int end = start + static_cast<int>(utf8::CountCodePoints(c.word));

    const VisibleTextMap map = MapVisibleText(c.markup);
    const std::size_t found = map.text.find(c.word);
    ASSERT_NE(found, std::string::npos) << map.text;
    EXPECT_EQ(map.ReaderOffset(found), start);
    // The map is asked with byte positions and answers in characters: "brûlée" is 8 bytes long but
    // ends 6 characters after its start.
    EXPECT_EQ(map.ReaderOffset(found + c.word.size()), end);
    // Inside a character counts as its start, so a search by offset lands
    // on whole characters.
    EXPECT_EQ(map.ReaderOffset(found + 1), c.word.front() & 0x80 ? start : start + 1);
}

// The Cyrillic and Japanese words begin with a multi-byte character and "brûlée" with a one-byte
// one, so both outcomes of the last check are covered. The literal is split before its final "e"
// because a hex escape takes in every hex digit that follows, and "\xA9e" would be read as one
// escape.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptOffsets,
    testing::Values(
        ScriptCase{
            "Cyrillic",
            "<P>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82  \n <B>\xD0\xBC\xD0\xB8\xD1\x80"
            "</B><P>\xD0\x94\xD0\xB0",
            "\xD0\x94\xD0\xB0"},
        ScriptCase{"Japanese",
                   "<H1>\xE6\x97\xA5\xE6\x9C\xAC</H1>\xE8\xAA\x9E<P>\xE3\x81\x93\xE3\x82\x8C  "
                   "\xE3\x81\xAF",
                   "\xE3\x81\xAF"},
        ScriptCase{"LatinWithAccents",
                   "<P>Caf\xC3\xA9   cr\xC3\xA8me e\xCC\x81t\xC3\xA9 <I>br\xC3\xBBl\xC3\xA9"
                   "e</I>",
                   "br\xC3\xBBl\xC3\xA9"
                   "e"}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace ulklibrary
