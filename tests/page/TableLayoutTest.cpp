// Tables in columns, with 10 pixels a character and lines 20 high: where
// each cell's lines stand, and that hit tests and selection rectangles
// find a cell's text where it is drawn.
#include "page/TableLayout.h"

#include "GeneratedMarkup.h"
#include "LineText.h"
#include "page/FixedTextMeasurer.h"
#include "page/PageGeometry.h"
#include "page/PageLayout.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct CellLine {
    std::string text;
    int left; // pixels from the text area's left edge
    int top;  // pixels from the first line's top

    bool operator==(const CellLine&) const = default;
};

void PrintTo(const CellLine& line, std::ostream* out) {
    *out << "{\"" << line.text << "\", " << line.left << ", " << line.top << "}";
}

class TableLayoutTest : public testing::Test {
protected:
    void Lay(const std::string& markup, int characters) {
        layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
        layout.BuildLines(QRect(20, 20, characters * 10, 400));
    }
    std::vector<CellLine> Lines() const {
        std::vector<CellLine> lines;
        int top = 0;
        for (const TextLine& line : layout.Lines()) {
            const std::string text = LineText(layout, line);
            lines.push_back({text, line.left, top});
            top += line.Advance();
        }
        return lines;
    }

    FixedTextMeasurer measurer;
    PageLayout layout;
};

struct TableCase {
    const char* name;
    std::string markup;
    int characters;
    std::vector<CellLine> lines;
};

void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.name;
}

class TableLines : public TableLayoutTest, public testing::WithParamInterface<TableCase> {};

TEST_P(TableLines, StandInColumns) {
    Lay(GetParam().markup, GetParam().characters);
    EXPECT_EQ(Lines(), GetParam().lines);
}

// Columns are 12 pixels apart; rows are paragraphs, 5 pixels apart.
INSTANTIATE_TEST_SUITE_P(
    Pages, TableLines,
    testing::Values(
        TableCase{"ColumnsAsWideAsTheirWidestCell",
                  "<TABLE><P><TR><TD>ab </TD><TD>c </TD><P><TR><TD>d </TD><TD>efgh </TD></TABLE>",
                  20,
                  {{"ab ", 0, 0}, {"c ", 42, 0}, {"d ", 0, 25}, {"efgh ", 42, 25}}},
        TableCase{"WiderThanThePageWrapsInCells",
                  "<TABLE><P><TR><TD>aaaa bbbb </TD><TD>cc dd </TD></TABLE>",
                  10,
                  {{"aaaa ", 0, 0}, {"cc ", 56, 0}, {"bbbb ", 0, 20}, {"dd ", 56, 20}}},
        TableCase{"ABreakInACell",
                  "<TABLE><P><TR><TD>a<BR>b </TD><TD>c </TD></TABLE>",
                  20,
                  {{"a", 0, 0}, {"c ", 32, 0}, {"b ", 0, 20}}},
        TableCase{"TextRoundTheTable",
                  "<P>before<TABLE><P><TR><TD>a </TD><TD>b </TD></TABLE><P>after",
                  20,
                  {{"before", 0, 0}, {"a ", 0, 25}, {"b ", 32, 25}, {"after", 0, 50}}},
        TableCase{"RowOfOneCellAndUnevenRows",
                  "<TABLE><P><TR><TD>abc </TD><P><TR><TD>d </TD><TD>e </TD></TABLE>",
                  20,
                  {{"abc ", 0, 0}, {"d ", 0, 25}, {"e ", 52, 25}}}));

struct ColumnCase {
    const char* name;
    std::vector<int> natural;
    std::vector<int> least;
    int lineWidth;
    std::vector<int> widths;
};

void PrintTo(const ColumnCase& c, std::ostream* out) {
    *out << c.name;
}

class ColumnWidths : public testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnWidths, ShareThePage) {
    const ColumnCase& c = GetParam();
    EXPECT_EQ(tablelayout::ColumnWidths(c.natural, c.least, c.lineWidth), c.widths);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ColumnWidths,
    testing::Values(
        ColumnCase{"AllFit", {30, 50}, {10, 10}, 92, {30, 50}},
        ColumnCase{"NarrowKeepTheirsWideShare", {20, 300, 300}, {10, 10, 10}, 212, {20, 84, 84}},
        ColumnCase{"NoneNarrowerThanItsWidestCharacter", {100, 100}, {70, 10}, 72, {70, 30}},
        ColumnCase{"NoRoomAtAll", {50, 50}, {10, 10}, 5, {10, 10}},
        ColumnCase{"NoColumns", {}, {}, 100, {}}));

// Two bands: "aaaa " and "cc " side by side at 20 and 76, then "bbbb " and
// "dd " 20 pixels lower; offsets 0-9 in the first cell, 10-15 in the second.
constexpr const char* WrappedTable = "<TABLE><P><TR><TD>aaaa bbbb </TD><TD>cc dd </TD></TABLE>";

TEST_F(TableLayoutTest, AHitFindsTheCellUnderThePoint) {
    Lay(WrappedTable, 10);
    const PageGeometry geometry(layout);
    TextPosition position;
    QPoint caret;
    ASSERT_TRUE(geometry.PositionFromPoint({79, 50}, 0, position, &caret));
    EXPECT_EQ(geometry.OffsetOfPosition(position), 13);
    EXPECT_EQ(caret, QPoint(76, 40));
    ASSERT_TRUE(geometry.PositionFromPoint({32, 50}, 0, position, &caret));
    EXPECT_EQ(geometry.OffsetOfPosition(position), 6);
    ASSERT_TRUE(geometry.PositionFromPoint({88, 30}, 0, position, &caret));
    EXPECT_EQ(geometry.OffsetOfPosition(position), 11);
    // Between the columns, beyond the first cell's text: nothing.
    EXPECT_FALSE(geometry.PositionFromPoint({72, 50}, 0, position, &caret));
    // With the second cell's first line as the first visible one, the band
    // is still hit from its top.
    ASSERT_TRUE(geometry.PositionFromPoint({32, 30}, 1, position, &caret));
    EXPECT_EQ(geometry.OffsetOfPosition(position), 1);
}

TEST_F(TableLayoutTest, SelectionRectanglesLieUnderTheCellsText) {
    Lay(WrappedTable, 10);
    const PageGeometry geometry(layout);
    const QRect client(0, 0, 140, 400);
    // "bbbb cc dd": the first cell's second line, all of the second cell.
    const auto rectangles = geometry.RangeRectangles(*geometry.PositionOfOffset(5),
                                                     *geometry.PositionOfOffset(15), 0, client);
    const std::vector<QRect> expected = {QRect(76, 20, 30, 22), QRect(20, 40, 50, 22),
                                         QRect(76, 40, 20, 22)};
    EXPECT_EQ(rectangles, expected);
}

// An empty cell holds no run: "<TD><TD>f" must still put "f" in the third
// column, not the second. The run builder sees both cells but hands the
// run one cell flag, and a run has no field to count them in (they would
// have to be counted as line breaks are, and RowsOf start that many cells).
TEST_F(TableLayoutTest, AnEmptyCellKeepsItsColumn) {
    Lay("<TABLE><P><TR><TD>a <TD>b <TD>c <P><TR><TD>d <TD><TD>f </TABLE>", 20);
    const std::vector<CellLine> expected = {
        {"a ", 0, 0}, {"b ", 32, 0}, {"c ", 64, 0}, {"d ", 0, 25}, {"f ", 64, 25}};
    EXPECT_EQ(Lines(), expected);
}

// However the elements nest, and however narrow the page, every character
// lies on exactly one line, once.
TEST_F(TableLayoutTest, EveryCharacterLiesOnOneLine) {
    for (std::uint32_t seed = 0; seed < 600; ++seed) {
        const std::string markup = GeneratedLayoutMarkup(seed);
        for (const int characters : {1, 3, 12, 60}) {
            Lay(markup, characters);
            std::vector<int> lineOf(static_cast<std::size_t>(layout.CharacterCount()), -1);
            const PageGeometry geometry(layout);
            for (std::size_t i = 0; i < layout.Lines().size(); ++i) {
                const TextLine& line = layout.Lines()[i];
                for (TextPosition p = line.start;; p = layout.Successor(p)) {
                    int& seen = lineOf[static_cast<std::size_t>(geometry.OffsetOfPosition(p))];
                    ASSERT_EQ(seen, -1) << "seed " << seed << ", width " << characters;
                    seen = static_cast<int>(i);
                    if (p == line.end)
                        break;
                }
            }
            for (const int line : lineOf)
                ASSERT_NE(line, -1) << "seed " << seed << ", width " << characters;
        }
    }
}

} // namespace
