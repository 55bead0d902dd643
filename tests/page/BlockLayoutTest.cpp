// Line breaks, list indents and hanging markers: where each line starts and
// what it holds, with 10 pixels a character, and that hit tests and
// selection rectangles find the text where it is drawn.
#include "LineText.h"
#include "page/FixedTextMeasurer.h"
#include "page/PageGeometry.h"
#include "page/PageLayout.h"
#include "page/RunText.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct LaidLine {
    std::string text;
    int left; // pixels from the text area's left edge
    int gap;  // headingGap + paragraphGap below it

    // Lets EXPECT_EQ compare whole vectors of lines.
    bool operator==(const LaidLine&) const = default;
};

// Prints a line in the form the table uses, so the actual lines in a failure can be held against
// the expected row directly.
void PrintTo(const LaidLine& line, std::ostream* out) {
    *out << "{\"" << line.text << "\", " << line.left << ", " << line.gap << "}";
}

class BlockLayoutTest : public testing::Test {
protected:
    // Loading measures the characters and building breaks them into lines, so the order is fixed.
    // The area starts at (20, 20); a width of 10 characters reaches from x = 20 to 120.
    void Lay(const std::string& markup, int characters) {
        layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
        layout.BuildLines(QRect(20, 20, characters * 10, 400));
    }
    // The left values are relative to the text area; hit tests and rectangles below add its 20
    // pixels.
    std::vector<LaidLine> Lines() const {
        std::vector<LaidLine> lines;
        for (const TextLine& line : layout.Lines()) {
            const std::string text = LineText(layout, line);
            lines.push_back({text, line.left, line.headingGap + line.paragraphGap});
        }
        return lines;
    }

    // Declared before the layout that is loaded with it, so it is destroyed after it.
    FixedTextMeasurer measurer;
    PageLayout layout;
};

struct BlockCase {
    const char* name;
    std::string markup;
    int characters; // the text area's width
    std::vector<LaidLine> lines;
};

void PrintTo(const BlockCase& c, std::ostream* out) {
    *out << c.name;
}

class BlockLines : public BlockLayoutTest, public testing::WithParamInterface<BlockCase> {};

// A marker ends at its item's indent, so the item's first line starts at indent less marker width:
// 30 - 20 = 10 at one level, 60 - 20 = 40 at two, and 0 for "1. ", which is 30 wide. Later lines
// start at the indent itself. Two caps apply: in a 100-pixel area four levels stop at half the
// width, 50 rather than 120, and in a 1000-pixel area ten levels stop at 240, the indent of eight.
TEST_P(BlockLines, StartWhereTheElementsSay) {
    // In the hanging-marker row, "* one two" takes 90 pixels from 10 and just fills the 100; the
    // space after it stays on that line and does not force an earlier break.
    Lay(GetParam().markup, GetParam().characters);
    EXPECT_EQ(Lines(), GetParam().lines);
}

// Markers are "* " (20 pixels); a list level indents 30.
INSTANTIATE_TEST_SUITE_P(
    Pages, BlockLines,
    testing::Values(BlockCase{"LineBreakKeepsTheParagraph",
                              "<P>one<BR>two<P>three",
                              20,
                              {{"one", 0, 0}, {"two", 0, 5}, {" three", 0, 0}}},
                    BlockCase{"CodeLines",
                              "<P><PRE>a()<BR>b;</PRE><P>x",
                              20,
                              {{"a()", 0, 0}, {"b;", 0, 5}, {" x", 0, 0}}},
                    BlockCase{"TwoBreaksLeaveAnEmptyLine",
                              "<P><PRE>a<BR><BR>b</PRE>",
                              20,
                              {{"a", 0, 20}, {"b", 0, 0}}},
                    BlockCase{"ListItemHangsItsMarker",
                              "<UL><P><LI>* one two three</UL><P>after",
                              10,
                              {{"* one two ", 10, 0}, {"three", 30, 5}, {"after", 0, 0}}},
                    BlockCase{"NestedLevels",
                              "<UL><P><LI>* a <UL><P><LI>* b </UL><P><LI>* c </UL>",
                              20,
                              {{"* a ", 10, 5}, {"* b ", 40, 5}, {"* c ", 10, 0}}},
                    BlockCase{"SecondParagraphOfAnItem",
                              "<OL><P><LI>1. one <P>more</OL>",
                              20,
                              {{"1. one ", 0, 5}, {"more", 30, 0}}},
                    BlockCase{"BreakInAnItemGoesToTheIndent",
                              "<UL><P><LI>* a<BR>b</UL>",
                              20,
                              {{"* a", 10, 0}, {"b", 30, 0}}},
                    BlockCase{"DeepNestingKeepsHalfTheLine",
                              "<UL><UL><UL><UL><P>deep</UL></UL></UL></UL>",
                              10,
                              {{"deep", 50, 0}}},
                    BlockCase{"UnclosedListsStopIndentingAtTheDeepest",
                              "x<UL><UL><UL><UL><UL><UL><UL><UL><UL><UL><P>z",
                              100,
                              {{"x", 0, 5}, {" z", 240, 0}}}));

// The nearer edge of a character decides the offset. On the second line x = 52 is close to 50, the
// left edge of "t" (offset 10). x = 67 lies in "h", which spans 60 to 70, past its middle, so the
// position is the one after it, 12. The caret is the top left of the position, not the point that
// was hit.
TEST_F(BlockLayoutTest, AHitOnAnIndentedLineFindsTheCharacterDrawnThere) {
    Lay("<UL><P><LI>* one two three</UL>", 10);
    const PageGeometry geometry(layout);
    // The second line, "three" (offset 10 on), starts at 20 + 30, 20 pixels
    // below the first.
    TextPosition position;
    QPoint caret;
    ASSERT_TRUE(geometry.PositionFromPoint({52, 50}, 0, position, &caret));
    EXPECT_EQ(geometry.OffsetOfPosition(position), 10);
    EXPECT_EQ(caret, QPoint(50, 40));
    ASSERT_TRUE(geometry.PositionFromPoint({67, 50}, 0, position, &caret));
    EXPECT_EQ(geometry.OffsetOfPosition(position), 12);
    // Before the line's start the point falls on its first character.
    ASSERT_TRUE(geometry.PositionFromPoint({25, 50}, 0, position, &caret));
    EXPECT_EQ(geometry.OffsetOfPosition(position), 10);
    // The first line's marker hangs from 20 + 10.
    ASSERT_TRUE(geometry.PositionFromPoint({32, 30}, 0, position, &caret));
    EXPECT_EQ(geometry.OffsetOfPosition(position), 0);
}

TEST_F(BlockLayoutTest, SelectionRectanglesLieUnderTheIndentedText) {
    Lay("<UL><P><LI>* one two three</UL>", 10);
    const PageGeometry geometry(layout);
    // Wider than the text area, which ends at 120: the first rectangle reaches 130 because it
    // includes the space that hangs over the edge.
    const QRect client(0, 0, 140, 400);
    // "one two th": "one two " on the first line from 20 + 10 + 20, then
    // "th" from 20 + 30.
    const auto rectangles = geometry.RangeRectangles(*geometry.PositionOfOffset(2),
                                                     *geometry.PositionOfOffset(12), 0, client);
    ASSERT_EQ(rectangles.size(), 2u);
    // Rectangles are 22 high while lines are 20 apart, so neighbouring ones overlap by 2 pixels.
    EXPECT_EQ(rectangles[0], QRect(50, 20, 80, 22));
    EXPECT_EQ(rectangles[1], QRect(50, 40, 20, 22));
}

// A right-to-left item reads from the right: its indent and hanging
// marker stand at the right edge, as a left-to-right item's at the left.
// Text area 200 pixels from x = 20; each level indents 30, "* " is 20.
struct RightToLeftItemCase {
    const char* name;
    std::string markup;
    // Measured from the same origin as the text area, whose right edge is at 220.
    std::vector<int> rightEdges; // of each line's text
};

void PrintTo(const RightToLeftItemCase& c, std::ostream* out) {
    *out << c.name;
}

class RightToLeftItems : public BlockLayoutTest,
                         public testing::WithParamInterface<RightToLeftItemCase> {};

TEST_P(RightToLeftItems, IndentFromTheRightEdge) {
    Lay(GetParam().markup, 20);
    const PageGeometry geometry(layout);
    std::vector<int> rightEdges;
    for (const TextLine& line : layout.Lines()) {
        ASSERT_TRUE(line.rightToLeft);
        // The right edge is the largest end of any piece, so the result does not depend on the
        // order in which the pieces are returned.
        int right = 0;
        // The 20 is the text area's left edge, which puts the pieces in the coordinates of the
        // expected edges.
        for (const PageGeometry::LinePiece& piece : geometry.PiecesOf(line, 20))
            right = std::max(right, piece.left + piece.width);
        rightEdges.push_back(right);
    }
    EXPECT_EQ(rightEdges, GetParam().rightEdges);
}

// Mirrors the left-to-right sums: a marker line ends at 220 - 30 + 20 = 210 and the line after a
// break at 220 - 30 = 190. At the second level the marker line ends at 220 - 60 + 20 = 180.
// Outside lists nothing is taken off.
INSTANTIATE_TEST_SUITE_P(
    Pages, RightToLeftItems,
    testing::Values(RightToLeftItemCase{"MarkerHangsIntoTheRightIndent",
                                        "<UL><P><LI>* \u05D0\u05D1<BR>\u05D2\u05D3</UL>",
                                        {210, 190}},
                    RightToLeftItemCase{"NestedLevelsStepInFromTheRight",
                                        "<UL><P><LI>* \u05D0<UL><P><LI>* \u05D1</UL></UL>",
                                        {210, 180}},
                    RightToLeftItemCase{
                        "OutsideListsTheLineEndsAtTheEdge", "<P>\u05D0\u05D1", {220}}),
    [](const testing::TestParamInfo<RightToLeftItemCase>& info) {
        return std::string(info.param.name);
    });

// "<" 7 pixels, "‹" 13, others 10; raised text 12 high, code 18, other 20.
class ByCharacterMeasurer : public TextMeasurer {
public:
    QSize CharacterExtent(unsigned int runFlags, char32_t character) override {
        const int width = character == '<' ? 7 : character == 0x2039 ? 13 : 10;
        // Raised text is tested first, so a run that is both raised and code is 12 high.
        const int height = (runFlags & RUN_SUP) ? 12 : (runFlags & RUN_CODE) ? 18 : 20;
        return QSize(width, height);
    }
};

struct StyleCase {
    const char* name;
    std::string markup;
    // Index into the layout's runs; the other expectations are about this run alone.
    int run;
    // One width for each character, not for each byte: "‹" is three bytes in UTF-8 but has one
    // entry.
    std::vector<int> widths;
    int height;
    std::string shown; // UTF-8
};

void PrintTo(const StyleCase& c, std::ostream* out) {
    *out << c.name;
}

class ElementStyles : public testing::TestWithParam<StyleCase> {};

// Width and shown text must change together. If "‹" were drawn as "<" but still measured as 13
// pixels instead of 7, everything after it in the run would be placed 6 pixels off.
TEST_P(ElementStyles, MeasureAndShowTheRun) {
    const StyleCase& c = GetParam();
    ByCharacterMeasurer measurer;
    PageLayout layout;
    layout.LoadMarkup(c.markup.data(), static_cast<int>(c.markup.size()), measurer);
    // Stops the test before the index below could run past the end.
    ASSERT_GT(layout.Runs().size(), static_cast<std::size_t>(c.run));
    const TextRun& run = layout.Runs()[static_cast<std::size_t>(c.run)];
    EXPECT_EQ(std::vector<int>(run.charWidths.begin(), run.charWidths.end()), c.widths);
    EXPECT_EQ(run.height, c.height);
    EXPECT_EQ(runtext::ShownText(run, 0, run.length).toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ElementStyles,
    testing::Values(StyleCase{"StandInShowsAsLess",
                              "<CODE lt>a\xE2\x80\xB9"
                              "b",
                              0,
                              {10, 7, 10},
                              18,
                              "a<b"},
                    StyleCase{"WithoutLtItStays",
                              "<CODE>a\xE2\x80\xB9"
                              "b",
                              0,
                              {10, 13, 10},
                              18,
                              "a\xE2\x80\xB9"
                              "b"},
                    StyleCase{
                        "OutsideCodeItStays", "<P>a\xE2\x80\xB9", 0, {10, 13}, 20, "a\xE2\x80\xB9"},
                    StyleCase{"PreLt",
                              "<P><PRE lt>\xE2\x80\xB9\xE2\x80\xB9 EOF",
                              0,
                              {7, 7, 10, 10, 10, 10},
                              18,
                              "<< EOF"},
                    StyleCase{"RaisedIsSmaller", "x<SUP>1</SUP>", 1, {10, 10}, 12, " 1"}));

} // namespace
