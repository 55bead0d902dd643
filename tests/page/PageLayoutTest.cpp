/*
 * Checks the two steps that turn markup into a laid-out page: loading, which builds runs with
 * flags, links and measured character widths, and line building, which places those runs in a text
 * area of a given width. Loading has to come first; after that the same page can be laid out at
 * many widths without measuring again. Most tests compare small pages with runs or lines written
 * out by hand. The last large one compares generated pages with a plain walk over the characters,
 * which works out the expected lines independently from the runs the layout built.
 */
#include "page/PageLayout.h"

#include "GeneratedMarkup.h"
#include "page/FixedTextMeasurer.h"
#include "page/LineBreaks.h"
#include "page/RunText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::vector<int> Widths(const TextRun& run) {
    return {run.charWidths.begin(), run.charWidths.end()};
}

// 10 pixels a character; text 20, H1 40, H2 30, H3 25 pixels high.
class LayoutTest : public testing::Test {
protected:
    // The length is passed along with the bytes, so markup with a NUL inside reaches the run
    // builder whole.
    void Load(const std::string& markup) {
        layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
    }
    // A text area width in characters of 10 pixels, placed at the margins.
    void Lay(int characters) { layout.BuildLines(QRect(20, 20, characters * 10, 400)); }

    std::vector<std::string> RunTexts() const {
        std::vector<std::string> texts;
        for (const TextRun& run : layout.Runs())
            texts.emplace_back(run.text);
        return texts;
    }
    std::string LineText(const TextLine& line) const {
        std::string text;
        // A line's end is its last character, not the place after it, so the comparison comes
        // after the append. The index is used as a byte offset, which holds only for text of one
        // byte per character.
        for (TextPosition p = line.start;; p = layout.Successor(p)) {
            text.push_back(p.run->text[static_cast<std::size_t>(p.index)]);
            if (p == line.end)
                break;
        }
        return text;
    }
    std::vector<std::string> LineTexts() const {
        std::vector<std::string> texts;
        for (const TextLine& line : layout.Lines())
            texts.push_back(LineText(line));
        return texts;
    }

    FixedTextMeasurer measurer;
    PageLayout layout;
};

struct RunCase {
    const char* name;
    std::string markup;
    std::vector<std::string> texts;
    std::vector<unsigned> flags;
};

void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.name;
}

class RunBuilding : public LayoutTest, public testing::WithParamInterface<RunCase> {};

TEST_P(RunBuilding, GivesRunsAndFlags) {
    Load(GetParam().markup);
    EXPECT_EQ(RunTexts(), GetParam().texts);
    std::vector<unsigned> flags;
    for (const TextRun& run : layout.Runs())
        flags.push_back(run.flags);
    EXPECT_EQ(flags, GetParam().flags);
}

// A run that does not end in a blank hands one to the next run, unless it has RUN_PARAGRAPH
// itself: "Hello<B>world" gives "Hello" and " world", but the run after "<P>One" starts without
// one. A line feed does not count as that blank. RUN_PARAGRAPH goes only to the first run after a
// paragraph or heading tag, and the end of a heading starts a paragraph too, so "ef" after "</H1>"
// has the flag.
INSTANTIATE_TEST_SUITE_P(
    Markup, RunBuilding,
    testing::Values(
        RunCase{"BlankEndsFirstRun", "Hello <B>world</B>", {"Hello ", "world"}, {0, RUN_BOLD}},
        RunCase{"PendingBlankRestored", "Hello<B>world</B>", {"Hello", " world"}, {0, RUN_BOLD}},
        RunCase{"ParagraphsTakeNoBlank",
                "<P>One</P><P>Two",
                {"One", "Two"},
                {RUN_PARAGRAPH, RUN_PARAGRAPH}},
        // The blank carried over into a paragraph stays: offsets count it.
        RunCase{
            "ParagraphKeepsCarriedBlank", "Hello<P>world", {"Hello", " world"}, {0, RUN_PARAGRAPH}},
        RunCase{"ParagraphAfterItalicKeepsCarriedBlank",
                "<P>Some <I>italic</I></P><P>Next",
                {"Some ", "italic", " Next"},
                {RUN_PARAGRAPH, RUN_ITALIC, RUN_PARAGRAPH}},
        RunCase{"ParagraphRunCarriesNoBlank",
                "<P>a <B>b</B></P>\n<P>c<H2>d",
                {"a ", "b", " c", "d"},
                {RUN_PARAGRAPH, RUN_BOLD, RUN_PARAGRAPH, RUN_H2 | RUN_PARAGRAPH}},
        RunCase{"LineFeedEndingRunCarriesBlank", "one\n<B>two", {"one\n", " two"}, {0, RUN_BOLD}},
        RunCase{"HeadingAfterPlainRunKeepsCarriedBlank",
                "ab<H1>cd</H1>ef",
                {"ab", " cd", "ef"},
                {0, RUN_H1 | RUN_PARAGRAPH, RUN_PARAGRAPH}},
        // A NUL ends a token's text; a run is never empty.
        RunCase{"NulEndsTokenText", "ab\0cd<B>ef"s, {"ab", " ef"}, {0, RUN_BOLD}},
        RunCase{
            "NulTokenKeepsParagraphForNextRun", "<P>\0x<B>y"s, {"y"}, {RUN_PARAGRAPH | RUN_BOLD}},
        RunCase{"NulTokenTakesCarriedBlank", "a<B>\0x</B>y"s, {"a", " ", "y"}, {0, RUN_BOLD, 0}},
        // The end of an anchor clears the owning flag, so an anchor without
        // text hands its link to no later run.
        RunCase{"EmptyAnchorOwnsNothing", "<A href=x></A>y", {"y"}, {0}},
        RunCase{"HeadingThenText",
                "<H1>Title</H1>Text",
                {"Title", "Text"},
                {RUN_H1 | RUN_PARAGRAPH, RUN_PARAGRAPH}},
        RunCase{"H3AndH2",
                "<H3>a</H3><H2>b",
                {"a", "b"},
                {RUN_H3 | RUN_PARAGRAPH, RUN_H2 | RUN_PARAGRAPH}},
        RunCase{"LowerHeadingsArePlain", "<H4>x</H4>y", {"x", " y"}, {0, 0}},
        RunCase{"TagsDoNotNest", "<B><B>x</B>y</B>", {"x", " y"}, {RUN_BOLD, 0}},
        RunCase{"ItalicAndBold",
                "<I>a<B>b</I>c",
                {"a", " b", " c"},
                {RUN_ITALIC, RUN_ITALIC | RUN_BOLD, RUN_BOLD}},
        RunCase{"AnchorRuns",
                "<A href=page2>next page</A> rest",
                {"next page", " rest"},
                {RUN_LINK | RUN_OWNS_LINK, 0}},
        RunCase{"UnknownTagsIgnored", "a<FONT x>b</FONT>c", {"a", " b", " c"}, {0, 0, 0}},
        RunCase{"NoText", "<B></B><P>", {}, {}}));

TEST_F(LayoutTest, RunsOfOneAnchorShareTheFirstRunsLinkText) {
    Load("<A href=page3>one <B>two</B></A>three");
    const auto& runs = layout.Runs();
    ASSERT_EQ(runs.size(), 3u);
    ASSERT_NE(runs[0].link, nullptr);
    EXPECT_EQ(*runs[0].link, " href=page3");
    // Compares the pointers, not the texts: later runs of an anchor refer to the first run's link
    // text, and only the first has RUN_OWNS_LINK.
    EXPECT_EQ(runs[1].link, runs[0].link);
    EXPECT_EQ(runs[1].flags, RUN_LINK | RUN_BOLD);
    EXPECT_EQ(runs[2].link, nullptr);
}

TEST_F(LayoutTest, BareAnchorHasEmptyLinkText) {
    Load("<A>x</A>");
    ASSERT_EQ(layout.Runs().size(), 1u);
    // An anchor without attributes still has a link text, an empty one; a null pointer is left to
    // runs outside anchors.
    EXPECT_EQ(*layout.Runs()[0].link, "");
}

TEST_F(LayoutTest, MeasuresEveryCharacterAndTheRunHeight) {
    Load("ab<H1>cd");
    const auto& runs = layout.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(Widths(runs[0]), (std::vector<int>{10, 10}));
    EXPECT_EQ(runs[0].height, 20);
    EXPECT_EQ(runs[1].height, 40);
    EXPECT_EQ(layout.CharacterCount(), 5); // "ab", " cd": the carried blank counts
}

TEST_F(LayoutTest, MeasuresEachCharacterOfAStyleOnce) {
    Load("aaaa bbbb <B>aaaa</B> aaaa");
    // Plain: 'a', ' ', 'b'; bold: 'a'. The last run " aaaa" is plain again.
    EXPECT_EQ(measurer.Calls(), 4);
}

TEST_F(LayoutTest, LaterPagesMeasureOnlyWhatNoPageHeldBefore) {
    Load("aaaa bbbb <B>aaaa</B>");
    ASSERT_EQ(measurer.Calls(), 4);
    Load("bbbb aaaa <B>aaaa</B>");
    EXPECT_EQ(measurer.Calls(), 4);
    // A new character, and a known one in a style not seen yet.
    Load("abc <I>a</I>");
    // Four calls came from the first page. Here only the plain "c" and the italic "a" are new,
    // which makes six; the plain "a", "b" and blank are already known.
    EXPECT_EQ(measurer.Calls(), 6);
    EXPECT_EQ(Widths(layout.Runs()[0]), (std::vector<int>{10, 10, 10, 10}));
}

struct FitCase {
    const char* name;
    const char* text;
    int available;
    int fitted;
    int usedWidth; // -1 when not all fit
};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.name;
}

class Fitting : public testing::TestWithParam<FitCase> {};

TEST_P(Fitting, FitsCharacters) {
    TextRun run;
    run.text = GetParam().text;
    run.length = static_cast<int>(run.text.size());
    const std::vector<int> widths(run.text.size(), 10);
    run.charWidths = widths;
    // Starts at the value expected when not all characters fit, so those cases pass if the call
    // leaves it alone.
    int used = -1;
    EXPECT_EQ(PageLayout::FitCharacters(run, 0, run.length, GetParam().available, used),
              GetParam().fitted);
    EXPECT_EQ(used, GetParam().usedWidth);
}

// With 10 pixels a character, 70 pixels hold "ab cd e"; the cut goes back to just after the last
// blank, which leaves 6. A blank is kept even where it overflows, so "abc " in 30 pixels fits all
// 4 characters and reports 40, more than was available. Without a blank to go back to, the word is
// split at the overflow: 125 pixels take 12 letters.
INSTANTIATE_TEST_SUITE_P(
    Characters, Fitting,
    testing::Values(FitCase{"AllFit", "abc", 30, 3, 30},
                    FitCase{"BreaksAfterLastBlank", "ab cd ef", 70, 6, -1},
                    FitCase{"OverflowingBlankStays", "abc def", 30, 4, -1},
                    FitCase{"OverflowingLastBlankCountsItsWidth", "abc ", 30, 4, 40},
                    FitCase{"SplitsWordWithoutBlank", "abcdef", 35, 3, -1},
                    FitCase{"NothingFits", "abc", 9, 0, -1},
                    FitCase{"LongRunBreaksAfterEarlierBlank", "aaaaaaaaa bbbbbbbbbbbbbbbbb", 150,
                            10, -1},
                    FitCase{"LongWordSplitsWhereItOverflows", "abcdefghijklmnopqrstu", 125, 12, -1},
                    FitCase{"LongRunFitsExactly", "abcdefghijklmnop", 160, 16, 160},
                    FitCase{"BlankThatOverflowsAfterEight", "abcdefghijklmnop q", 160, 17, -1}));

TEST(Gaps, DependOnHeadingLevel) {
    EXPECT_EQ(PageLayout::HeadingGap(RUN_H1), 10);
    EXPECT_EQ(PageLayout::HeadingGap(RUN_H2), 5);
    EXPECT_EQ(PageLayout::HeadingGap(RUN_H3), 0);
    EXPECT_EQ(PageLayout::HeadingGap(0), 0);
    // With two heading flags set, the H1 gap wins.
    EXPECT_EQ(PageLayout::ParagraphGap(RUN_H1 | RUN_H2), 20);
    EXPECT_EQ(PageLayout::ParagraphGap(RUN_H2), 10);
    EXPECT_EQ(PageLayout::ParagraphGap(RUN_BOLD), 5);
}

struct LineCase {
    const char* name;
    const char* markup;
    int widthInCharacters;
    std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class LineBuilding : public LayoutTest, public testing::WithParamInterface<LineCase> {};

TEST_P(LineBuilding, BreaksIntoLines) {
    Load(GetParam().markup);
    Lay(GetParam().widthInCharacters);
    EXPECT_EQ(LineTexts(), GetParam().lines);
}

// Widths count characters. In "abcd<B>efgh</B>" the second run is " efgh": its blank fills the
// fifth place of the first line and the word goes to the next, so one run is spread over two
// lines. With a width of 3, "aaa " keeps its blank as a fourth character past the margin. A width
// of 0 gives no lines at all, as no character can be placed.
INSTANTIATE_TEST_SUITE_P(
    Markup, LineBuilding,
    testing::Values(
        LineCase{"OneLine", "Hello world", 20, {"Hello world"}},
        LineCase{"BreaksAfterLastBlank", "aaa bbb ccc", 9, {"aaa bbb ", "ccc"}},
        LineCase{"TrailingBlankOverflowsMargin", "aaa bbb", 3, {"aaa ", "bbb"}},
        LineCase{"RunEndingInOverflowingBlankEndsLine", "aaa <B>bbb</B>", 3, {"aaa ", "bbb"}},
        LineCase{"SplitsLongWord", "abcdefgh", 3, {"abc", "def", "gh"}},
        LineCase{"RunThatDoesNotStartEndsLineBefore", "abcd <B>efgh</B>", 5, {"abcd ", "efgh"}},
        LineCase{"RestoredBlankStaysOnFullLine", "abcd<B>efgh</B>", 5, {"abcd ", "efgh"}},
        LineCase{"BreaksInsideLaterRun", "ab <B>cd ef</B>", 6, {"ab cd ", "ef"}},
        LineCase{"ParagraphStartsLine", "<P>one<P>two", 20, {"one", "two"}},
        LineCase{"ParagraphKeepsCarriedBlank", "one<P>two", 20, {"one", " two"}},
        LineCase{"TooNarrowForOneCharacter", "abc", 0, {}}, LineCase{"EmptyPage", "", 20, {}}));

// Headings twice as wide as text, so a heading character can fail to fit an
// empty line that text fits.
class WideHeadingMeasurer : public FixedTextMeasurer {
public:
    QSize CharacterExtent(unsigned int runFlags, char32_t character) override {
        const QSize extent = FixedTextMeasurer::CharacterExtent(runFlags, character);
        // At 50 pixels a heading character is wider than the 30 pixels that Lay(3) gives, while
        // three text characters fit exactly.
        return (runFlags & RUN_H1) ? QSize(50, extent.height()) : extent;
    }
};

TEST_F(LayoutTest, CharacterWiderThanAnEmptyLineStopsLayoutKeepingLinesSoFar) {
    WideHeadingMeasurer wide;
    // "ab " carries no blank into the heading, whose "c" then starts the run.
    const std::string markup = "ab <H1>c";
    layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), wide);
    Lay(3);
    // "c" never fits an empty line: layout stops after the lines made so far.
    EXPECT_EQ(LineTexts(), (std::vector<std::string>{"ab "}));
}

TEST_F(LayoutTest, NarrowerWindowGivesMoreLinesWithTheSameWidths) {
    Load("one two three four five six");
    Lay(30);
    ASSERT_EQ(layout.LineCount(), 1);
    const int calls = measurer.Calls();
    Lay(10);
    EXPECT_EQ(LineTexts(), (std::vector<std::string>{"one two ", "three four ", "five six"}));
    // Line building works from the widths taken at load, so a resize costs no calls to the
    // measurer.
    EXPECT_EQ(measurer.Calls(), calls);
    for (const TextRun& run : layout.Runs())
        EXPECT_EQ(Widths(run), std::vector<int>(static_cast<std::size_t>(run.length), 10));
}

TEST_F(LayoutTest, ParagraphGapsComeFromBothParagraphs) {
    Load("<P>One</P><P>Two<H1>Title</H1>Text");
    Lay(20);
    // The heading gap of a line comes from the paragraph that follows, the paragraph gap from the
    // one it ends. "Two" stands before a H1 and so gets 10 and 5; "Title" gets 0 and its own 20,
    // which with its height of 40 makes LineHeight(2) 60. The last line has no paragraph after it
    // and gets neither.
    const auto& lines = layout.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].headingGap, 0); // One, before a plain paragraph
    EXPECT_EQ(lines[0].paragraphGap, 5);
    EXPECT_EQ(lines[1].headingGap, 10); // Two, before a H1
    EXPECT_EQ(lines[1].paragraphGap, 5);
    EXPECT_EQ(lines[2].headingGap, 0); // Title
    EXPECT_EQ(lines[2].paragraphGap, 20);
    EXPECT_EQ(lines[2].height, 40);
    EXPECT_EQ(lines[3].headingGap + lines[3].paragraphGap, 0);
    EXPECT_EQ(layout.LineHeight(2), 60);
}

TEST_F(LayoutTest, LineTakesTheTallestRunItHolds) {
    // The end of the heading starts a paragraph, so "cd" opens a line of its own although it would
    // fit beside " x".
    Load("ab<H2>x</H2><B>cd efgh</B>");
    Lay(6);
    const auto& lines = layout.Lines();
    ASSERT_EQ(LineTexts(), (std::vector<std::string>{"ab", " x", "cd ", "efgh"}));
    EXPECT_EQ(lines[1].height, 30);
    // The line broken out of a run starts with that run's height.
    EXPECT_EQ(lines[3].height, 20);
}

// The line rule walked character by character, as written: the oracle for
// the layout's shortcuts (whole runs placed by their width, eight widths
// added at a time, the last break of each run kept, the break searched
// backwards from the overflow) and for the table that finds breaks in
// Latin text, since the breaks here come from the platform's finder. A
// character that overflows ends the line at the last break since the line
// started, or without one at the last cluster edge; blanks hang.
std::vector<TextLine> LinesOneByOne(const std::vector<TextRun>& runs, int left, int right) {
    std::vector<TextLine> lines;
    for (std::size_t first = 0; first < runs.size();) {
        // The search starts one run further on, so the first run belongs to its paragraph whether
        // or not it has the flag. That matters for a page that begins without a paragraph tag.
        std::size_t end = first + 1;
        while (end < runs.size() && !(runs[end].flags & RUN_PARAGRAPH))
            ++end;
        std::vector<TextPosition> characters;
        for (std::size_t r = first; r < end; ++r)
            for (int i = 0; i < runs[r].length; ++i)
                characters.push_back({&runs[r], i});
        std::vector<unsigned char> marks(characters.size());
        linebreaks::MarkParagraphByPlatform(&runs[first], runs.data() + end, marks.data());
        std::size_t at = 0;
        // The marks hold one entry per character of the paragraph, so at has to advance by the
        // length of every run, shaped or not.
        for (std::size_t r = first; r < end; at += static_cast<std::size_t>(runs[r].length), ++r)
            if (runs[r].shaped)
                linebreaks::MarkClusters(runs[r], marks.data() + at);
        // Takes characters from up to but not including next; next has to be greater than from, as
        // the line's end is the character before it.
        const auto addLine = [&](std::size_t from, std::size_t next) {
            TextLine line;
            line.start = characters[from];
            line.end = characters[next - 1];
            for (std::size_t k = from; k < next; ++k)
                line.height = std::max(line.height, characters[k].run->height);
            lines.push_back(line);
        };
        std::size_t lineStart = 0;
        int x = left;
        for (std::size_t k = 0; k < characters.size();) {
            const TextPosition p = characters[k];
            const int width = p.run->charWidths[static_cast<std::size_t>(p.index)];
            // The first byte is enough to recognise a blank: in UTF-8 the bytes of a longer
            // character all lie outside the ASCII range. Blanks are placed even past the right
            // edge, so they do not start a new line by overflowing.
            const char c = p.run->text[runtext::ByteOf(*p.run, p.index)];
            if (x + width <= right || c == ' ' || (c >= 9 && c <= 13)) {
                x += width;
                ++k;
                continue;
            }
            // Goes back from the overflow to the nearest permitted break, which may be the
            // overflowing character itself. In "aaa bbb ccc" at nine characters, index 9 overflows
            // and the break is before index 8, so the line is "aaa bbb ".
            std::size_t next = k;
            while (next > lineStart && !(marks[next] & linebreaks::BreakBefore))
                --next;
            // No break since the line started: the word is cut at the overflow, or further back if
            // that would fall inside a cluster.
            if (next == lineStart) {
                next = k;
                while (next > lineStart && (marks[next] & linebreaks::InsideCluster))
                    --next;
            }
            // Not even one cluster fits an empty line. Going on would come back to the same
            // character without end, so the whole layout stops here, later paragraphs included.
            if (next == lineStart)
                return lines;
            addLine(lineStart, next);
            // Characters between the break and the overflow are placed again, this time from the
            // left edge.
            lineStart = k = next;
            x = left;
        }
        // At least one character is left here: a break is at or before the character that
        // overflowed, and runs are not empty.
        addLine(lineStart, characters.size());
        if (end < runs.size()) {
            lines.back().headingGap = PageLayout::HeadingGap(runs[end].flags);
            lines.back().paragraphGap = PageLayout::ParagraphGap(runs[end - 1].flags);
        }
        first = end;
    }
    return lines;
}

bool SameLines(const std::vector<TextLine>& a, const std::vector<TextLine>& b) {
    // Given both ends, std::equal also fails when the counts differ. Positions refer to runs by
    // address, so both lists have to come from the same runs.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TextLine& x, const TextLine& y) {
                          return x.start == y.start && x.end == y.end && x.height == y.height &&
                                 x.headingGap == y.headingGap && x.paragraphGap == y.paragraphGap;
                      });
}

// Where each line starts and ends, by run and character, for a failure's
// message.
std::string Describe(const std::vector<TextRun>& runs, const std::vector<TextLine>& lines) {
    std::string text;
    // Run numbers come from pointer distances, so the lines must point into this very vector. A
    // line reads like "0:0-1:3 h20".
    for (const TextLine& line : lines)
        text += std::to_string(line.start.run - runs.data()) + ":" +
                std::to_string(line.start.index) + "-" +
                std::to_string(line.end.run - runs.data()) + ":" + std::to_string(line.end.index) +
                " h" + std::to_string(line.height) + " ";
    return text;
}

// Widths from 0 to 24 pixels by character, so that zero-width characters,
// characters wider than the line and runs longer than eight characters all
// occur.
class VaryingMeasurer : public TextMeasurer {
public:
    QSize CharacterExtent(unsigned int runFlags, char32_t character) override {
        // Code points divisible by 25 get no width, such as "d": 100 * 7 = 700. A blank is 224 %
        // 25 = 24 wide and "a" is 679 % 25 = 4. Heights of 10 to 14 follow the flags, so lines
        // with mixed styles test the choice of the tallest run.
        return QSize((character * 7) % 25, 10 + static_cast<int>(runFlags % 5));
    }
};

TEST(LineBuildingShortcuts, BreakAsTheRuleWalkedOneByOne) {
    VaryingMeasurer measurer;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        const std::string markup = GeneratedMarkup(seed);
        PageLayout layout;
        layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
        // One load serves all widths, so this also checks that a new layout leaves nothing behind
        // from the one before. Width 0 still takes characters that have no width.
        for (int width = 0; width <= 300; width += 7) {
            layout.BuildLines(QRect(20, 20, width, 400));
            // The right edge is 20 + width; QRect::right() would be one pixel less.
            const std::vector<TextLine> expected = LinesOneByOne(layout.Runs(), 20, 20 + width);
            ASSERT_TRUE(SameLines(layout.Lines(), expected))
                << "seed " << seed << ", width " << width << "\n"
                << Describe(layout.Runs(), layout.Lines()) << "\n"
                << Describe(layout.Runs(), expected);
        }
    }
}

TEST_F(LayoutTest, NoLineIsWiderThanTheTextAreaButForATrailingBlank) {
    Load("The quick brown fox jumps over the lazy dog and keeps on running far away");
    for (int width = 1; width <= 30; ++width) {
        Lay(width);
        for (const TextLine& line : layout.Lines()) {
            std::string text = LineText(line);
            // Words here are separated by single blanks, so at most one character can stand past
            // the edge.
            if (text.size() > static_cast<std::size_t>(width)) {
                EXPECT_EQ(text.size(), static_cast<std::size_t>(width) + 1) << text;
                EXPECT_EQ(text.back(), ' ') << text;
            }
        }
    }
}

// The paragraphs found at load go with the page: a window resized after the
// page was cleared lays out nothing.
TEST_F(LayoutTest, ClearedPageLaysOutNoLines) {
    Load("<P>one two<P>three");
    layout.ClearPage();
    Lay(5);
    EXPECT_EQ(layout.LineCount(), 0);
}

TEST_F(LayoutTest, SuccessorWalksAllCharactersThenTheEnd) {
    Load("ab<B>c</B>");
    TextPosition p = layout.FirstPosition();
    std::string walked;
    for (; !p.IsEndOfPage(); p = layout.Successor(p))
        walked.push_back(p.run->text[static_cast<std::size_t>(p.index)]);
    EXPECT_EQ(walked, "ab c");
    // The end of the page is its own successor, so a walk that steps once too often stays there.
    EXPECT_EQ(layout.Successor(p), TextPosition{});
}

} // namespace
