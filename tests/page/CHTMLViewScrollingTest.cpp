/*
 * Checks how CHTMLView scrolls a laid-out page and what the screen shows afterwards. TenLineView
 * puts a view in a window with a measurer of fixed sizes, so that line counts and positions can be
 * worked out by hand; its tests move the scroll bar or call OnVScroll and read back
 * FirstVisibleLine. The painting tests compare a capture of the screen with a fresh full paint.
 * The two ScreenMeasuring tests use the screen's fonts instead and check the widths stored in the
 * runs and the fonts made from run flags.
 */
#include "page/CHTMLView.h"
#include "page/FixedTextMeasurer.h"
#include "page/QtTextMeasurer.h"
#include "page/RunText.h"

#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace {

// Ten lines of 25 pixels, one character each, in a client area 50 x 100.
class TenLineView : public testing::Test {
protected:
    // The order matters: the view must be shown and exposed before the space around its viewport
    // can be measured and the viewport given its exact width. Margins take 40 of the 50 pixels,
    // which leaves 10, one character a line.
    void SetUp() override {
        auto measurer = std::make_unique<FixedTextMeasurer>(FixedTextMeasurer::Sizes{10, 25});
        // The view takes ownership below, so a plain pointer is kept for reading the call count;
        // it is valid as long as view is.
        measurer_ = measurer.get();
        view = std::make_unique<CHTMLView>(nullptr, std::move(measurer));
        view->resize(200, 100);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The difference is what frame and scroll bar take, so the viewport becomes 50 wide
        // whatever the style's scroll bar measures.
        view->resize(50 + view->width() - view->viewport()->width(), 100);
        QCoreApplication::processEvents();
        ASSERT_EQ(view->viewport()->size(), QSize(50, 100));
        const std::string markup = "abcdefghij";
        view->LoadMarkup(markup.data(), static_cast<int>(markup.size()));
        ASSERT_EQ(view->Layout().LineCount(), 10);
        bar = view->verticalScrollBar();
    }

    // What the window shows now, and what a full paint of the viewport draws.
    QImage OnScreen() const {
        // Reads pixels from the screen, including those a scroll moved without repainting. The
        // view has no parent, so the viewport's position in it is also its position in the window.
        return view->screen()
            ->grabWindow(view->window()->winId(), view->viewport()->x(), view->viewport()->y(), 50,
                         100)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // Renders the viewport into an image of its own, the reference for OnScreen. Both use one
    // pixel format so that they can be compared directly.
    QImage Repainted() const {
        return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<CHTMLView> view;
    QScrollBar* bar = nullptr;
    FixedTextMeasurer* measurer_ = nullptr;
};

TEST_F(TenLineView, ScrollBarHoldsLinesAndPage) {
    EXPECT_EQ(view->LinesPerPage(), 4);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 7); // the greatest position of 10 lines with a page of 4
    EXPECT_EQ(bar->pageStep(), 4);
    EXPECT_EQ(view->FirstVisibleLine(), 0);
}

TEST_F(TenLineView, LineMovesStopAtTheLimits) {
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(view->FirstVisibleLine(), 0);
    for (int i = 0; i < 9; ++i)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->FirstVisibleLine(), 7);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(view->FirstVisibleLine(), 6);
}

// A page down moves by the whole lines that fit, 3 x 25 = 75 pixels; a page up takes enough lines
// to cover 80, which is 4. So 7 goes back to 3, not to 4.
TEST_F(TenLineView, PageMovesScrollByWholeLines) {
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view->FirstVisibleLine(), 3); // three lines of 25 fit in 80 pixels
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view->FirstVisibleLine(), 6);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view->FirstVisibleLine(), 7);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(view->FirstVisibleLine(), 3); // back by at least the 80 pixels
}

TEST_F(TenLineView, TopAndBottomDoNothing) {
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(view->FirstVisibleLine(), 0);
    view->OnVScroll(SB_LINEDOWN, 0);
    view->OnVScroll(SB_LINEDOWN, 0);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(view->FirstVisibleLine(), 2);
}

// While the slider is held down, setting its position acts as a drag of the thumb. The view must
// follow before the release, in both directions.
TEST_F(TenLineView, DraggingTheThumbScrollsToIt) {
    bar->setSliderDown(true);
    bar->setSliderPosition(5);
    EXPECT_EQ(view->FirstVisibleLine(), 5);
    bar->setSliderPosition(2);
    EXPECT_EQ(view->FirstVisibleLine(), 2);
    bar->setSliderDown(false);
}

TEST_F(TenLineView, ScrollingRepaintsOnlyTheStripThatComesIn) {
    // Adds up the regions of the viewport's paint events. Returning false passes the events on, so
    // the viewport still draws itself.
    struct PaintRecorder : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } recorder;
    // Handles paints left over from SetUp before the recorder listens; they would otherwise count
    // as part of the scroll.
    QCoreApplication::processEvents();
    view->viewport()->installEventFilter(&recorder);

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCoreApplication::processEvents();
    view->viewport()->removeEventFilter(&recorder);
    // Line 1 came up 25 pixels; only the bottom 25 pixels are new.
    EXPECT_EQ(recorder.painted, QRegion(0, 75, 50, 25));

    // And what the screen shows is what a full paint at line 1 draws.
    const QImage onScreen = OnScreen();
    const QImage repainted = Repainted();
    // Two null images compare equal, so a failed capture has to be ruled out first.
    ASSERT_FALSE(onScreen.isNull());
    EXPECT_EQ(onScreen, repainted);
}

// Selection and highlight strips reach 2 pixels below their line, into the
// next one; scrolling must leave the screen as a full paint would draw it.
struct SeamCase {
    const char* name;
    bool selection; // else a highlight of the first line only
    bool scrollUp;  // line up from line 1, else line down from line 0
};

void PrintTo(const SeamCase& c, std::ostream* out) {
    *out << c.name;
}

class TenLineSeams : public TenLineView, public testing::WithParamInterface<SeamCase> {};

// Puts a strip on the page, paints it in full, scrolls one line and compares the screen with a new
// full paint. A scroll moves the old pixels and paints the line that comes in, so the 2 pixels a
// strip leaves in its neighbour are where the two could differ.
TEST_P(TenLineSeams, ScrolledScreenMatchesAFullPaint) {
    if (GetParam().selection) {
        // The first line starts at y = 20 and the fourth at 95; x = 22 and 28 lie on either side
        // of the middle of a character spanning 20 to 30. The drag selects "abcd" and so crosses
        // the seams between the lines in view.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, {22, 30}); // before "a"
        QTest::mouseMove(view->viewport(), {28, 95});                      // after "d"
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, {28, 95});
        ASSERT_TRUE(view->HasSelection());
    } else {
        ASSERT_TRUE(view->AddHighlightAt(0, 1));
    }
    if (GetParam().scrollUp)
        view->OnVScroll(SB_LINEDOWN, 0);
    // Paints at once, so that the screen is a full paint before the scroll and a difference can
    // come just from the scroll.
    view->viewport()->repaint();

    bar->triggerAction(GetParam().scrollUp ? QAbstractSlider::SliderSingleStepSub
                                           : QAbstractSlider::SliderSingleStepAdd);
    QCoreApplication::processEvents();
    const QImage onScreen = OnScreen();
    const QImage repainted = Repainted();
    // Pixels are compared one by one so that a failure names its place; with unequal sizes the
    // loop could read outside the captured image.
    ASSERT_EQ(onScreen.size(), repainted.size());
    for (int y = 0; y < repainted.height(); ++y) {
        for (int x = 0; x < repainted.width(); ++x)
            ASSERT_EQ(onScreen.pixel(x, y), repainted.pixel(x, y)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Strips, TenLineSeams,
                         testing::Values(SeamCase{"SelectionLineDown", true, false},
                                         SeamCase{"HighlightLineDown", false, false},
                                         SeamCase{"SelectionLineUp", true, true},
                                         SeamCase{"HighlightLineUp", false, true}));

TEST_F(TenLineView, LoadingAPageStartsAtItsFirstLine) {
    view->OnVScroll(SB_LINEDOWN, 0);
    const std::string markup = "abcdefghijkl";
    view->LoadMarkup(markup.data(), static_cast<int>(markup.size()));
    EXPECT_EQ(view->FirstVisibleLine(), 0);
    EXPECT_EQ(bar->maximum(), 9);
}

TEST_F(TenLineView, ResizeLaysOutAgainWithStoredWidthsKeepingTheLineIndex) {
    view->OnVScroll(SB_LINEDOWN, 0);
    view->OnVScroll(SB_LINEDOWN, 0);
    const int calls = measurer_->Calls();
    view->resize(view->width() + 10, view->height()); // two characters a line
    QCoreApplication::processEvents();
    EXPECT_EQ(view->Layout().LineCount(), 5);
    EXPECT_EQ(measurer_->Calls(), calls);
    EXPECT_EQ(view->FirstVisibleLine(), 2);
    EXPECT_EQ(bar->maximum(), 5 - 4 + 1);

    // Wider still: the bar keeps the position within the new, smaller range.
    view->resize(view->width() + 10, view->height());
    QCoreApplication::processEvents();
    // Three characters a line make 4 lines; the maximum is 4 - 4 + 1 = 1, which pulls position 2
    // back to 1.
    EXPECT_EQ(view->Layout().LineCount(), 4);
    EXPECT_EQ(view->FirstVisibleLine(), 1);
}

// The cells of a table row stand side by side, their lines one band: a line
// move passes the whole band, from wherever the position stands in it, and
// the screen shows what a full paint there draws.
TEST_F(TenLineView, LineMovesPassATableRowsBandWhole) {
    std::string markup = "<TABLE>";
    for (char row = 'a'; row < 'i'; ++row)
        markup += std::string("<P><TR><TD>") + row + " <TD>" + row + " ";
    view->LoadMarkup(markup.data(), static_cast<int>(markup.size()));
    ASSERT_EQ(view->Layout().LineCount(), 16);
    // The offset of the character drawn first at the top, 4 a row.
    const auto topOffset = [&] {
        TextPosition position;
        EXPECT_TRUE(view->PositionFromPoint({22, 30}, position, nullptr));
        return view->OffsetOfPosition(position);
    };
    const auto move = [&](QAbstractSlider::SliderAction action) {
        view->viewport()->repaint();
        bar->triggerAction(action);
        QCoreApplication::processEvents();
        EXPECT_EQ(OnScreen(), Repainted());
    };
    move(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(topOffset(), 4);
    move(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(topOffset(), 8);
    move(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(topOffset(), 4);
    // From the middle of a band, as the thumb may leave it.
    bar->setSliderDown(true);
    bar->setSliderPosition(5);
    bar->setSliderDown(false);
    EXPECT_EQ(topOffset(), 8);
    move(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(topOffset(), 4);
    bar->setSliderDown(true);
    bar->setSliderPosition(5);
    bar->setSliderDown(false);
    move(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(topOffset(), 12);
}

struct TargetCase {
    const char* name;
    const char* markup;
    const char* target;
    bool found;
    int firstLine; // after the scroll, from line 1
};

void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.name;
}

class TenLineTargets : public TenLineView, public testing::WithParamInterface<TargetCase> {};

TEST_P(TenLineTargets, ScrollTheirLineToTheTop) {
    const TargetCase& c = GetParam();
    view->LoadMarkup(c.markup, static_cast<int>(std::strlen(c.markup)));
    ASSERT_EQ(view->Layout().LineCount(), 10);
    view->OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(view->ScrollToTarget(c.target), c.found);
    EXPECT_EQ(view->FirstVisibleLine(), c.firstLine);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, TenLineTargets,
    testing::Values(
        TargetCase{"OnTheFourthLine", "<P>abc<TARGET n1><P>defghij", "n1", true, 3},
        TargetCase{"FirstOfTwo", "<P>a<TARGET x><P>bcd<TARGET x><P>efghij", "x", true, 1},
        TargetCase{"NearTheEndStopsAtTheLimit", "<P>abcdefghi<TARGET z><P>j", "z", true, 7},
        TargetCase{"OnTheFirstLine", "<TARGET top>abcdefghij", "top", true, 0},
        TargetCase{"AfterTheLastText", "<P>abcdefghij<TARGET end>", "end", true, 7},
        TargetCase{"MissingStaysPut", "<P>abc<TARGET n1><P>defghij", "n2", false, 1}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST_F(TenLineView, ClearedPageLeavesNothingToScroll) {
    for (int i = 0; i < 3; ++i)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    view->ClearPage();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(view->FirstVisibleLine(), 0);
    // The lines went with the runs: no move may measure a line of the old page.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view->FirstVisibleLine(), 0);
}

// At 45 pixels the margins leave 5, less than one character of 10, so no line is made. The page's
// runs must outlast that empty layout, because the resize to 50 lays them out without a new load.
TEST_F(TenLineView, WideningAWindowTooNarrowForOneCharacterLaysThePageOut) {
    const int extra = view->width() - view->viewport()->width();
    view->resize(extra + 45, 100); // a text area of 5 pixels
    QCoreApplication::processEvents();
    const std::string markup = "abcdefghij";
    view->LoadMarkup(markup.data(), static_cast<int>(markup.size()));
    ASSERT_EQ(view->Layout().LineCount(), 0);
    view->resize(extra + 50, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->Layout().LineCount(), 10);
    EXPECT_EQ(bar->maximum(), 7);
}

// Without lines the page size is 0 as well. Lines minus page plus one would give 1 here, so the
// empty page needs a maximum of 0 of its own.
TEST(EmptyView, HasNoScrollRange) {
    CHTMLView view(nullptr, std::make_unique<FixedTextMeasurer>());
    view.resize(200, 200);
    view.LoadMarkup("", 0);
    EXPECT_EQ(view.LinesPerPage(), 0);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.verticalScrollBar()->pageStep(), 0);
}

// Counts the calls that reach the screen's measurer.
class CountingMeasurer : public TextMeasurer {
public:
    // Passes the request on unchanged, so the view lays out with the screen's widths while the
    // calls are counted.
    QSize CharacterExtent(unsigned int runFlags, char32_t character) override {
        ++calls;
        return screen.CharacterExtent(runFlags, character);
    }
    QtTextMeasurer screen;
    int calls = 0;
};

// Lays out a page of mixed styles and scripts, then measures its characters again with a second
// measurer. The widths in the runs must agree with it, although the view asked its own measurer
// far less often.
TEST(ScreenMeasuring, WidthTableGivesTheWidthsOfMeasuringEachCharacter) {
    std::string markup = "<H1>Heading Été</H1>Plain text, <B>bold</B> <I>italic <B>both</B></I> "
                         "<A href=page2>a link</A> <H2>Second</H2><H3>Third</H3>€“quoted” "
                         "ÿà WWW iii Ωμέγα Кир 漢字かな";
    // Adds 20 x 32 = 640 characters drawn from a few letters, so that widths already measured can
    // be used again many times.
    for (int i = 0; i < 20; ++i)
        markup += " The same words again and again.";
    auto counting = std::make_unique<CountingMeasurer>();
    CountingMeasurer* measurer = counting.get();
    CHTMLView view(nullptr, std::move(counting));
    view.resize(400, 300);
    view.LoadMarkup(markup.data(), static_cast<int>(markup.size()));

    QtTextMeasurer direct;
    int characters = 0;
    for (const TextRun& run : view.Layout().Runs()) {
        // Here at counts bytes and i counts characters, which differ for text beyond ASCII.
        // NextCharacter must run once for each i, hidden blanks included, or the two fall out of
        // step.
        std::size_t at = 0;
        for (int i = 0; i < run.length; ++i) {
            const QSize extent =
                direct.CharacterExtent(run.flags, runtext::NextCharacter(run.text, at));
            // A blank that starts a paragraph is laid out with no width
            // (see PageLayout::HideBlanks).
            const bool hidden = i == 0 && (run.flags & RUN_PARAGRAPH) && run.text[0] == ' ';
            ASSERT_EQ(run.charWidths[static_cast<std::size_t>(i)], hidden ? 0 : extent.width())
                << run.text << " " << i;
            // A run stores a single height, so it is compared once, at the first character.
            if (i == 0) {
                ASSERT_EQ(run.height, extent.height()) << run.text;
            }
        }
        characters += run.length;
    }
    // Requires fewer than one measurement for four characters; measuring them one by one would
    // make the two counts equal.
    EXPECT_LT(measurer->calls * 4, characters);
}

// One QFont goes through all the calls, so the checks also show that nothing carries over: the
// weight from H3 is gone for H2, and the link's underline is gone for plain text.
TEST(ScreenMeasuring, FontsFollowTheStyle) {
    QFont font;
    CHTMLView::CreateRunFont(font, RUN_H1 | RUN_BOLD | RUN_LINK);
    EXPECT_EQ(font.pixelSize(), 30);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.underline());
    CHTMLView::CreateRunFont(font, RUN_H3 | RUN_ITALIC);
    EXPECT_EQ(font.pixelSize(), 18);
    EXPECT_EQ(font.weight(), QFont::Bold); // H3 is always bold
    EXPECT_TRUE(font.italic());
    CHTMLView::CreateRunFont(font, RUN_H2);
    EXPECT_EQ(font.pixelSize(), 20);
    EXPECT_EQ(font.weight(), QFont::Normal);
    CHTMLView::CreateRunFont(font, 0);
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_FALSE(font.underline());
    // The faces resolve to installed stand-ins.
    EXPECT_TRUE(QFontInfo(font).family().contains(QStringLiteral("Serif")) ||
                QFontInfo(font).family().contains(QStringLiteral("Times")));
}

} // namespace
