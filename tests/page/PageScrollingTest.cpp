/*
 * Checks the scroll arithmetic of a page on layouts whose line heights are known exactly. Markup
 * is loaded with a fixed measurer and broken into lines one character wide, and the layout then
 * goes to LinesPerPage, ScrollSettingsFor and ComputeScroll. The limit of 7 handed to the table of
 * scroll cases is the one the settings test obtains for the same ten lines. No window or scroll
 * bar takes part.
 */
#include "page/PageScrolling.h"

#include "page/FixedTextMeasurer.h"
#include "page/PageLayout.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// Lays markup out one 10-pixel character a line.
void LayOneCharacterPerLine(PageLayout& layout, FixedTextMeasurer& measurer,
                            const std::string& markup) {
    layout.LoadMarkup(markup.data(), static_cast<int>(markup.size()), measurer);
    // The rectangle is 10 pixels wide, the width of one character, so every character has to wrap
    // to a line of its own. LoadMarkup must come first, since the lines are built from what it
    // loaded.
    layout.BuildLines(QRect(20, 20, 10, 1000));
}

// Ten lines of 25 pixels in a client area 100 pixels high.
class TenLines : public testing::Test {
protected:
    void SetUp() override {
        LayOneCharacterPerLine(layout, measurer, "abcdefghij");
        // A fatal failure here keeps the test body from running, so a wrong line count does not
        // show up again as wrong scroll steps.
        ASSERT_EQ(layout.LineCount(), 10);
    }
    FixedTextMeasurer measurer{{10, 25, 40, 30, 25}};
    PageLayout layout;
    // 80 pixels hold three whole lines of 25 and 5 pixels of a fourth, so paging down, which moves
    // 3, and paging up, which moves 4, give different results.
    static constexpr int ClipHeight = 80; // client height less the top margin
};

TEST_F(TenLines, SettingsFollowTheAverageLineHeight) {
    EXPECT_EQ(LinesPerPage(layout, 100), 4);
    const ScrollSettings settings = ScrollSettingsFor(layout, 100);
    EXPECT_EQ(settings.minimum, 0);
    EXPECT_EQ(settings.maximum, 10);
    EXPECT_EQ(settings.page, 4);
    // The last top position is 10 - 4 + 1 = 7, not 6.
    EXPECT_EQ(settings.Limit(), 7);
}

// A positive lines moves towards the end of the page, and dy has the opposite sign because the
// content shifts the other way: 3 lines down give -3 * 25 = -75.
struct ScrollCase {
    const char* name;
    int code;
    int position;
    int thumb;
    int lines;
    int dy;
};

// The suite has no name generator, so this name is what identifies a failed case.
void PrintTo(const ScrollCase& c, std::ostream* out) {
    *out << c.name;
}

class Scrolls : public TenLines, public testing::WithParamInterface<ScrollCase> {};

TEST_P(Scrolls, MoveByWholeLines) {
    const ScrollCase& c = GetParam();
    const ScrollStep step = ComputeScroll(layout, c.code, c.position, c.thumb, 7, ClipHeight);
    EXPECT_EQ(step.lines, c.lines);
    EXPECT_EQ(step.dy, c.dy);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Scrolls,
    testing::Values(ScrollCase{"LineUpAtTop", SB_LINEUP, 0, 0, 0, 0},
                    ScrollCase{"LineUp", SB_LINEUP, 3, 0, -1, 25},
                    ScrollCase{"LineDown", SB_LINEDOWN, 6, 0, 1, -25},
                    ScrollCase{"LineDownAtLimit", SB_LINEDOWN, 7, 0, 0, 0},
                    ScrollCase{"PageDownByWholeLines", SB_PAGEDOWN, 0, 0, 3, -75},
                    ScrollCase{"PageDownStopsAtLimit", SB_PAGEDOWN, 6, 0, 1, -25},
                    ScrollCase{"PageDownAtLimit", SB_PAGEDOWN, 7, 0, 0, 0},
                    ScrollCase{"PageUpCoversClipHeight", SB_PAGEUP, 5, 0, -4, 100},
                    ScrollCase{"PageUpStopsAtTop", SB_PAGEUP, 2, 0, -2, 50},
                    ScrollCase{"PageUpAtTop", SB_PAGEUP, 0, 0, 0, 0},
                    ScrollCase{"ThumbDown", SB_THUMBTRACK, 2, 5, 3, -75},
                    ScrollCase{"ThumbDownStopsAtLimit", SB_THUMBTRACK, 2, 9, 5, -125},
                    ScrollCase{"ThumbUp", SB_THUMBTRACK, 5, 1, -4, 100},
                    ScrollCase{"ThumbStill", SB_THUMBTRACK, 4, 4, 0, 0},
                    ScrollCase{"ThumbPositionDoesNothing", SB_THUMBPOSITION, 2, 5, 0, 0},
                    ScrollCase{"TopDoesNothing", SB_TOP, 5, 0, 0, 0},
                    ScrollCase{"BottomDoesNothing", SB_BOTTOM, 2, 0, 0, 0},
                    ScrollCase{"EndScrollDoesNothing", SB_ENDSCROLL, 2, 0, 0, 0}));

TEST(Scrolling, ThumbDragPassesEachLinesOwnHeight) {
    FixedTextMeasurer measurer;
    PageLayout layout;
    // Lines of 20 + 10 + 5, 40 + 0 + 20 and 20 pixels.
    LayOneCharacterPerLine(layout, measurer, "<P>a<H1>b</H1>c");
    ASSERT_EQ(layout.LineCount(), 3);
    EXPECT_EQ(ComputeScroll(layout, SB_THUMBTRACK, 0, 2, 3, 80).dy, -95);
    EXPECT_EQ(ComputeScroll(layout, SB_THUMBTRACK, 2, 1, 3, 80).dy, 60);
    EXPECT_EQ(ComputeScroll(layout, SB_LINEUP, 1, 0, 3, 80).dy, 35);
}

TEST(Scrolling, EmptyPageHasNoPage) {
    PageLayout layout;
    EXPECT_EQ(LinesPerPage(layout, 500), 0);
    const ScrollSettings settings = ScrollSettingsFor(layout, 500);
    EXPECT_EQ(settings.maximum, 0);
    EXPECT_EQ(settings.page, 0);
    EXPECT_EQ(settings.Limit(), 0);
}

TEST(Scrolling, PageOfZeroHeightLinesDoesNotDivideByZero) {
    FixedTextMeasurer measurer{{10, 0, 0, 0, 0}};
    PageLayout layout;
    LayOneCharacterPerLine(layout, measurer, "<P>abcdef<P>g");
    // Seven lines totalling the one paragraph gap of 5 pixels: an average of
    // 5 / 7 truncates to 0, so the page counts one line per pixel.
    ASSERT_EQ(layout.LineCount(), 7);
    EXPECT_EQ(LinesPerPage(layout, 100), 100);
}

} // namespace
