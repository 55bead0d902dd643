/*
 * Checks the mapping between points in the client area, character offsets, positions in runs and
 * the rectangles that cover a range of characters. The tests load markup, break it into lines at a
 * fixed width and then question a PageGeometry that was bound to the layout beforehand, so it has
 * to answer from the layout's present lines. Offsets count characters across runs, and the offset
 * equal to the character count is the end of the page. Lines scrolled off the top shift the later
 * ones up.
 */
#include "page/PageGeometry.h"

#include "page/FixedTextMeasurer.h"
#include "page/PageLayout.h"

#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Three lines "aaaa ", "bbbb ", "cccc" from three runs; characters 10 pixels
// wide, lines 20 high at y = 20, 40 and 60 (client coordinates).
class GeometryTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string markup = "aaaa <B>bbbb</B> cccc";
        layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
        // The area is five characters wide, from x 20 to 70, so the blank after a word still fits.
        // The second line is made of two runs: "bbbb" and the blank that begins the third run.
        layout.BuildLines(QRect(20, 20, 50, 400));
        ASSERT_EQ(layout.LineCount(), 3);
    }
    // Unwraps the optional without a check, so an offset above the character count must not be
    // passed; 14, the end of the page, is still valid.
    TextPosition At(int offset) const { return *geometry.PositionOfOffset(offset); }

    FixedTextMeasurer measurer;
    PageLayout layout;
    // Members are constructed in the order they are declared, so layout has to stand before the
    // geometry bound to it.
    PageGeometry geometry{layout};
    const QRect client{0, 0, 200, 200};
};

struct HitCase {
    const char* name;
    QPoint point;
    int firstVisibleLine;
    bool hit;
    int offset; // of the position found; 14 is the end of the page
    QPoint caret;
};

// GoogleTest finds this by the argument's type, so it has to stay in the struct's namespace;
// failures then show the case's name.
void PrintTo(const HitCase& c, std::ostream* out) {
    *out << c.name;
}

class HitTests : public GeometryTest, public testing::WithParamInterface<HitCase> {};

TEST_P(HitTests, FindsPositionAndCaret) {
    const HitCase& c = GetParam();
    TextPosition position;
    QPoint caret(-1, -1);
    ASSERT_EQ(geometry.PositionFromPoint(c.point, c.firstVisibleLine, position, &caret), c.hit);
    // After a miss there is no position to check, so the offset and caret written in such a case
    // are not compared.
    if (!c.hit)
        return;
    EXPECT_EQ(geometry.OffsetOfPosition(position), c.offset);
    EXPECT_EQ(caret, c.caret);
}

INSTANTIATE_TEST_SUITE_P(
    Points, HitTests,
    testing::Values(HitCase{"LeftHalfGivesCharacter", {24, 30}, 0, true, 0, {20, 20}},
                    HitCase{"TieGoesRight", {25, 30}, 0, true, 1, {30, 20}},
                    HitCase{"RightOfLineEndMisses", {71, 30}, 0, false, 0, {}},
                    HitCase{"LastCharacterOfLineRightHalf", {68, 30}, 0, true, 5, {70, 20}},
                    HitCase{"LastCharacterOfLineLeftHalf", {62, 30}, 0, true, 4, {60, 20}},
                    HitCase{"LineBottomBelongsToLine", {35, 40}, 0, true, 2, {40, 20}},
                    HitCase{"SecondLine", {35, 41}, 0, true, 7, {40, 40}},
                    HitCase{"EndOfPage", {58, 70}, 0, true, 14, {60, 60}},
                    HitCase{"BelowLastLineMisses", {25, 81}, 0, false, 0, {}},
                    HitCase{"TopMarginHitsFirstVisibleLine", {25, 5}, 0, true, 1, {30, 20}},
                    HitCase{"LeftMarginHitsFirstCharacter", {3, 30}, 0, true, 0, {20, 20}},
                    HitCase{"ScrolledStartsAtFirstVisibleLine", {25, 30}, 1, true, 6, {30, 20}},
                    HitCase{"ScrolledBelowLastLineMisses", {25, 61}, 1, false, 0, {}}));

TEST_F(GeometryTest, OffsetsRoundTripOverRuns) {
    ASSERT_EQ(layout.CharacterCount(), 14);
    for (int offset = 0; offset <= 14; ++offset) {
        const auto position = geometry.PositionOfOffset(offset);
        ASSERT_TRUE(position) << offset;
        EXPECT_EQ(geometry.OffsetOfPosition(*position), offset);
    }
    // An offset on the border of two runs names the later run's first character, not a place past
    // the earlier run's end.
    EXPECT_EQ(At(5), (TextPosition{&layout.Runs()[1], 0}));
    EXPECT_TRUE(At(14).IsEndOfPage());
    EXPECT_FALSE(geometry.PositionOfOffset(15));
    // Offsets below zero are held at the first character, while those past the end give no
    // position.
    EXPECT_EQ(At(-3), layout.FirstPosition());
}

TEST_F(GeometryTest, LineOfPosition) {
    EXPECT_EQ(geometry.LineOfPosition(At(0)), 0);
    EXPECT_EQ(geometry.LineOfPosition(At(4)), 0);
    EXPECT_EQ(geometry.LineOfPosition(At(5)), 1);
    EXPECT_EQ(geometry.LineOfPosition(At(9)), 1); // first character of the third run
    EXPECT_EQ(geometry.LineOfPosition(At(13)), 2);
    EXPECT_FALSE(geometry.LineOfPosition(At(14)));
}

struct RangeCase {
    const char* name;
    int from;
    int to;
    int firstVisibleLine;
    int clientHeight;
    std::vector<QRect> rectangles;
};

void PrintTo(const RangeCase& c, std::ostream* out) {
    *out << c.name;
}

class Ranges : public GeometryTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(Ranges, GiveRectangles) {
    const RangeCase& c = GetParam();
    EXPECT_EQ(geometry.RangeRectangles(At(c.from), At(c.to), c.firstVisibleLine,
                                       QRect(0, 0, 200, c.clientHeight)),
              c.rectangles);
}

// The end of a range is not part of it, and a rectangle is two pixels higher than its line. From 2
// to 12 that gives x 40 to 70 on the first line, the whole second line, then offsets 10 and 11, x
// 20 to 40, on the third. A client 39 high ends above the second line's top at 40, so only one
// rectangle is left.
INSTANTIATE_TEST_SUITE_P(
    Pages, Ranges,
    testing::Values(
        RangeCase{
            "ThreeLines", 2, 12, 0, 200, {{40, 20, 30, 22}, {20, 40, 50, 22}, {20, 60, 20, 22}}},
        RangeCase{"WithinOneLine", 6, 8, 0, 200, {{30, 40, 20, 22}}},
        RangeCase{"EmptyRange", 6, 6, 0, 200, {}},
        RangeCase{"EndingAtLineStartPaintsNothingThere", 2, 5, 0, 200, {{40, 20, 30, 22}}},
        RangeCase{"ToEndOfPage", 10, 14, 0, 200, {{20, 60, 40, 22}}},
        RangeCase{"FromEndOfPageHasNone", 14, 3, 0, 200, {}},
        RangeCase{
            "StartAboveFirstVisibleLine", 2, 12, 1, 200, {{20, 20, 50, 22}, {20, 40, 20, 22}}},
        RangeCase{"StopsAtClientBottom", 2, 12, 0, 39, {{40, 20, 30, 22}}}));

TEST(OrderedEnds, ByCaretPoints) {
    const TextPosition a{nullptr, 1};
    const TextPosition b{nullptr, 2};
    // The points decide, not the indexes: b has the greater index yet comes first when its caret
    // is higher, or further left at the same height. Equal points keep the order given.
    EXPECT_EQ(PageGeometry::OrderedEnds(a, {50, 40}, b, {90, 20}), std::make_pair(b, a));
    EXPECT_EQ(PageGeometry::OrderedEnds(a, {50, 20}, b, {30, 20}), std::make_pair(b, a));
    EXPECT_EQ(PageGeometry::OrderedEnds(a, {50, 20}, b, {50, 20}), std::make_pair(a, b));
    EXPECT_EQ(PageGeometry::OrderedEnds(a, {90, 20}, b, {30, 40}), std::make_pair(a, b));
}

TEST(EmptyPage, HasNoHitsOrRectangles) {
    PageLayout layout;
    layout.BuildLines(QRect(20, 20, 100, 100));
    PageGeometry geometry(layout);
    TextPosition position;
    EXPECT_FALSE(geometry.PositionFromPoint({30, 30}, 0, position, nullptr));
    EXPECT_EQ(geometry.OffsetOfPosition({}), 0);
    EXPECT_TRUE(geometry.PositionOfOffset(0)->IsEndOfPage());
    EXPECT_FALSE(geometry.PositionOfOffset(1));
}

// Blanks that take no width: where the view draws nothing, hit tests, carets
// and range rectangles give nothing either, and the blank stays a position.
struct HiddenBlankCase {
    const char* name;
    const char* markup;
    QPoint point;
    int offset; // of the position found
    QPoint caret;
    int from, to; // a range
    std::vector<QRect> rectangles;
};

void PrintTo(const HiddenBlankCase& c, std::ostream* out) {
    *out << c.name;
}

class HiddenBlanks : public testing::TestWithParam<HiddenBlankCase> {};

TEST_P(HiddenBlanks, TakeNoWidthInHitTestsOrRanges) {
    const HiddenBlankCase& c = GetParam();
    FixedTextMeasurer measurer;
    PageLayout layout;
    PageGeometry geometry{layout};
    layout.LoadMarkup(c.markup, static_cast<int>(std::strlen(c.markup)), measurer);
    layout.BuildLines(QRect(20, 20, 200, 400));
    TextPosition position;
    QPoint caret;
    ASSERT_TRUE(geometry.PositionFromPoint(c.point, 0, position, &caret));
    EXPECT_EQ(geometry.OffsetOfPosition(position), c.offset);
    EXPECT_EQ(caret, c.caret);
    EXPECT_EQ(geometry.RangeRectangles(*geometry.PositionOfOffset(c.from),
                                       *geometry.PositionOfOffset(c.to), 0, QRect(0, 0, 300, 300)),
              c.rectangles);
}

// In "lazy dog ." the blank is offset 8 and the stop offset 9, both at x 100, so the range 8 to 10
// is only one character wide. The second line of "one<P>two" stands at y 45: 20 for the margin, 20
// for the first line and 5 for the paragraph gap.
INSTANTIATE_TEST_SUITE_P(
    Pages, HiddenBlanks,
    testing::Values(
        // "lazy dog .": the carried blank before the stop is drawn as
        // nothing, so the stop stands right after "dog".
        HiddenBlankCase{"BeforeAFullStop",
                        "lazy <B>dog</B>.",
                        {103, 30},
                        9,
                        {100, 20},
                        8,
                        10,
                        {{100, 20, 10, 22}}},
        // Right of "dog"'s last letter's middle: the position before the
        // blank, which is still a position of its own.
        HiddenBlankCase{"CaretBeforeTheBlank",
                        "lazy <B>dog</B>.",
                        {99, 30},
                        8,
                        {100, 20},
                        7,
                        8,
                        {{90, 20, 10, 22}}},
        // " two": the paragraph's carried blank starts the line and takes no
        // width.
        HiddenBlankCase{
            "AtALineStart", "one<P>two", {23, 50}, 4, {20, 45}, 4, 7, {{20, 45, 30, 22}}},
        HiddenBlankCase{"LeftOfTheLineIsTheBlank", "one<P>two", {5, 50}, 3, {20, 45}, 3, 4, {}}),
    [](const testing::TestParamInfo<HiddenBlankCase>& info) {
        // These become test names, so they have to be unique within the suite and made of letters
        // and digits.
        return std::string(info.param.name);
    });

} // namespace
