/*
 * Drives the page view with simulated mouse input and checks what it selects, highlights, follows
 * as a link and paints. Each test shows a view or window, loads markup and only then sends input
 * or asks for a highlight, since offsets and pixels mean something only once a page is laid out.
 * Because characters have a fixed size, the expected offsets and rectangles are worked out by
 * hand: x = 42 on the first line is (42 - 20) / 10, so offset 2. Results are read back from the
 * highlight records, the signals, the cursor or the pixels of a grabbed image.
 */
#include "page/CHTMLView.h"

#include "page/FixedTextMeasurer.h"
#include "page/PageGeometry.h"
#include "platform/MessageBox.h"

#include <QCursor>
#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Shows a view whose client area is clientWidth x clientHeight pixels and
// whose characters are 10 pixels wide and lines 20 high (FixedTextMeasurer).
template <class View = CHTMLView>
std::unique_ptr<View> ShowView(int clientWidth, int clientHeight,
                               FixedTextMeasurer::Sizes sizes = {}) {
    auto view = std::make_unique<View>(nullptr, std::make_unique<FixedTextMeasurer>(sizes));
    // The 40 spare pixels are a first guess. Once the view is shown, the difference between view
    // and viewport tells what its surroundings take, and the second resize makes the client area
    // exact. Line breaks depend on it: 90 pixels less a margin of 20 on either side leave 50,
    // which is five characters a line.
    view->resize(clientWidth + 40, clientHeight);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    const int extra = view->width() - view->viewport()->width();
    view->resize(clientWidth + extra, clientHeight + view->height() - view->viewport()->height());
    QCoreApplication::processEvents();
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so need a
    // void function.
    EXPECT_EQ(view->viewport()->size(), QSize(clientWidth, clientHeight));
    return view;
}

void Load(CHTMLView& view, const std::string& markup) {
    view.LoadMarkup(markup.data(), static_cast<int>(markup.size()));
}

QImage Grab(CHTMLView& view) {
    // Grabs the viewport alone, so image coordinates are the client coordinates the mouse events
    // use. The fixed 32-bit format makes pixels of two grabs comparable as plain numbers.
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Sends a single move straight to the end point, then releases there. Tests that need steps in
// between, or checks while the button is down, send the events themselves.
void Drag(CHTMLView& view, QPoint from, QPoint to) {
    QWidget* client = view.viewport();
    QTest::mousePress(client, Qt::LeftButton, {}, from);
    QTest::mouseMove(client, to);
    QTest::mouseRelease(client, Qt::LeftButton, {}, to);
}

// How many of the rectangles cover each pixel.
int Coverage(const std::vector<QRect>& rectangles, QPoint pixel) {
    int count = 0;
    for (const QRect& rectangle : rectangles)
        count += rectangle.contains(pixel) ? 1 : 0;
    return count;
}

// Three lines "aaaa ", "bbbb ", "cccc" at y = 20, 40 and 60, characters 10
// pixels wide from x = 20; offsets 0-4, 5-9 and 10-13.
constexpr const char* ThreeLines = "aaaa <B>bbbb</B> cccc";

TEST(ViewSelection, ThreeLineSelectionInvertsTheRightStrips) {
    auto view = ShowView(90, 200);
    Load(*view, ThreeLines);
    ASSERT_EQ(view->Layout().LineCount(), 3);
    const QImage before = Grab(*view);

    Drag(*view, {42, 30}, {42, 70}); // offset 2 to offset 12
    ASSERT_TRUE(view->HasSelection());
    const QImage after = Grab(*view);

    // Each strip is 2 pixels taller than its line, so where strips of
    // neighbouring lines overlap the pixels are inverted twice.
    const std::vector<QRect> strips = {{40, 20, 30, 22}, {20, 40, 50, 22}, {20, 60, 20, 22}};
    int inverted = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QRgb original = before.pixel(x, y) & 0xFFFFFF;
            // An even count leaves the pixel as it was. At (45, 41) the first two strips overlap,
            // the count is 2 and the original colour is expected; at (25, 41) only the second
            // strip covers the pixel, so it must be inverted.
            const bool odd = Coverage(strips, {x, y}) % 2 == 1;
            const QRgb expected = odd ? original ^ 0xFFFFFF : original;
            ASSERT_EQ(after.pixel(x, y) & 0xFFFFFF, expected) << x << "," << y;
            inverted += odd ? 1 : 0;
        }
    }
    // The loop alone would also pass if no pixel had been covered, for instance on an empty image.
    EXPECT_GT(inverted, 0);
}

TEST(ViewSelection, ClickWithoutMoveSelectsNothing) {
    auto view = ShowView(90, 200);
    Load(*view, ThreeLines);
    QSignalSpy changes(view.get(), &CHTMLView::selectionStateChanged);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, {42, 30});
    EXPECT_FALSE(view->CanHighlightText());
    EXPECT_EQ(changes.count(), 0);

    // The first move that hits text shows a selection, even an empty one.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, {42, 30});
    // One pixel to the right is still nearest to offset 2, so the selection starts and ends there,
    // which the highlight made below shows as 2 to 2.
    QTest::mouseMove(view->viewport(), {43, 30});
    EXPECT_TRUE(view->CanHighlightText());
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, {43, 30});

    view->OnHighlightText();
    ASSERT_EQ(view->Highlights().size(), 1u);
    EXPECT_EQ(view->Highlights()[0].startOffset, 2);
    EXPECT_EQ(view->Highlights()[0].endOffset, 2);
}

TEST(ViewSelection, MovesOffTheTextKeepTheLastSelection) {
    auto view = ShowView(90, 200);
    Load(*view, ThreeLines);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, {22, 30});
    // On the second line x = 42 is two characters in, so offset 5 + 2 = 7. The two moves that
    // follow hit no text and must leave that end in place, although the button is released at the
    // last of them.
    QTest::mouseMove(view->viewport(), {42, 50});
    QTest::mouseMove(view->viewport(), {42, 150}); // below the last line
    QTest::mouseMove(view->viewport(), {85, 30});  // right of the line's end
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, {85, 30});
    view->OnHighlightText();
    ASSERT_EQ(view->Highlights().size(), 1u);
    EXPECT_EQ(view->Highlights()[0].endOffset, 7);
}

// A drag in client pixels and the offsets expected of its highlight. The start offset is the
// smaller one whichever way the drag goes.
struct DragCase {
    const char* name;
    QPoint from;
    QPoint to;
    int startOffset;
    int endOffset;
};

// Found by gtest through the argument's namespace, so a failing case is reported by name instead
// of as a dump of its bytes.
void PrintTo(const DragCase& c, std::ostream* out) {
    *out << c.name;
}

class Drags : public testing::TestWithParam<DragCase> {};

TEST_P(Drags, GiveTheHighlightOfTheTextBetween) {
    auto view = ShowView(90, 200);
    Load(*view, ThreeLines);
    Drag(*view, GetParam().from, GetParam().to);
    ASSERT_TRUE(view->CanHighlightText());
    view->OnHighlightText();
    ASSERT_EQ(view->Highlights().size(), 1u);
    const HighlightRecord& record = view->Highlights()[0];
    EXPECT_EQ(record.startOffset, GetParam().startOffset);
    EXPECT_EQ(record.endOffset, GetParam().endOffset);
    EXPECT_EQ(record.colour, 0x0000FFFFu);
    EXPECT_TRUE(record.text.empty());
    // A record holds each end both as a position and as an offset; the two must name the same
    // place.
    EXPECT_EQ(view->OffsetOfPosition(record.start), record.startOffset);
    EXPECT_EQ(view->OffsetOfPosition(record.end), record.endOffset);
    EXPECT_TRUE(view->HighlightsModified());
    EXPECT_TRUE(view->HasSelection()); // the selection stays shown
}

// Points snap to the nearest character edge: x = 58 is 3.8 characters in and counts as 4, giving 5
// + 4 = 9, while x = 32 is 1.2 in and gives 5 + 1 = 6. The last case ends at 14, one past the last
// character, which is a valid end.
INSTANTIATE_TEST_SUITE_P(Directions, Drags,
                         testing::Values(DragCase{"Downwards", {42, 30}, {42, 70}, 2, 12},
                                         DragCase{"Upwards", {42, 70}, {42, 30}, 2, 12},
                                         DragCase{"LeftToRight", {32, 50}, {58, 50}, 6, 9},
                                         DragCase{"RightToLeft", {58, 50}, {32, 50}, 6, 9},
                                         DragCase{"ToEndOfPage", {22, 70}, {59, 70}, 10, 14}));

TEST(ViewHighlights, PaintYellowBehindTheText) {
    auto view = ShowView(90, 200);
    Load(*view, ThreeLines);
    const QImage before = Grab(*view);
    ASSERT_TRUE(view->AddHighlightAt(2, 12));
    EXPECT_FALSE(view->HighlightsModified()); // only the command marks a change
    const QImage after = Grab(*view);

    const std::vector<QRect> strips = {{40, 20, 30, 22}, {20, 40, 50, 22}, {20, 60, 20, 22}};
    const QRgb white = qRgb(255, 255, 255);
    const QRgb yellow = qRgb(255, 255, 0);
    int yellowPixels = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QRgb original = before.pixel(x, y);
            // Here overlap makes no difference, as painting yellow twice is still yellow, so
            // covered or not is all that counts. Covered pixels that were not white before belong
            // to the text and are not compared.
            if (Coverage(strips, {x, y}) == 0) {
                ASSERT_EQ(after.pixel(x, y), original) << x << "," << y;
            } else if (original == white) {
                ASSERT_EQ(after.pixel(x, y), yellow) << x << "," << y;
                ++yellowPixels;
            }
        }
    }
    EXPECT_GT(yellowPixels, 0);
    // Text stays drawn over the highlight: some pixels inside are dark.
    bool darkInside = false;
    for (int x = 40; x < 70 && !darkInside; ++x)
        for (int y = 20; y < 40 && !darkInside; ++y)
            darkInside = qGray(after.pixel(x, y)) < 128;
    EXPECT_TRUE(darkInside);
}

TEST(ViewHighlights, OffsetsBeyondThePageArePlacedNowhere) {
    auto view = ShowView(90, 200);
    Load(*view, ThreeLines);
    EXPECT_TRUE(view->AddHighlightAt(0, 14)); // up to the end of the page
    // The page has 14 characters, so 14 is the last offset that can be placed. With 15 the call
    // returns false and adds no record, not even a shortened one.
    EXPECT_FALSE(view->AddHighlightAt(3, 15));
    EXPECT_EQ(view->Highlights().size(), 1u);
}

TEST(ViewHighlights, GoWithThePage) {
    auto view = ShowView(90, 200);
    Load(*view, ThreeLines);
    Drag(*view, {22, 30}, {42, 30});
    view->OnHighlightText();
    Load(*view, "next page");
    EXPECT_TRUE(view->Highlights().empty());
    EXPECT_FALSE(view->HasSelection());
    // The modified flag is the page text view's to clear.
    EXPECT_TRUE(view->HighlightsModified());
}

// Collects the link texts in place of the message box that the plain view shows, so these clicks
// need no answer.
class LinkRecordingView : public CHTMLView {
public:
    using CHTMLView::CHTMLView;
    std::vector<std::string> links;

protected:
    void OnLink(const std::string& linkText) override { links.push_back(linkText); }
};

constexpr const char* LinkPage = "<A href=page3>next</A> rest";

TEST(ViewLinks, ReleaseOverALinkCallsOnLinkWithTheAttributeText) {
    auto view = ShowView<LinkRecordingView>(300, 100);
    Load(*view, LinkPage);
    // The characters of "next" span x = 20 to 60 and those of " rest" 60 to 110, so x = 32 lies
    // inside the link and x = 82 outside it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, {32, 30}); // on "next"
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, {82, 30}); // on " rest"
    // The text is what follows the tag name, with its leading blank kept.
    EXPECT_EQ(view->links, std::vector<std::string>{" href=page3"});
    // A drag that ends over the link follows it too.
    Drag(*view, {82, 30}, {32, 30});
    EXPECT_EQ(view->links.size(), 2u);
}

TEST(ViewLinks, PlainViewShowsTheLinkTextInAMessageBox) {
    std::vector<MessageBoxRequest> shown;
    // Stands in for the user: notes the request and answers OK at once, so the test does not wait
    // for a click.
    const MessageBoxAnswerer previous = SetMessageBoxAnswerer([&](const MessageBoxRequest& box) {
        shown.push_back(box);
        return IDOK;
    });
    auto view = ShowView(300, 100);
    Load(*view, LinkPage);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, {32, 30});
    // Put back before the assertions, since a failing ASSERT leaves the test at once, and the
    // answerer refers to the local list.
    SetMessageBoxAnswerer(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral(" href=page3"));
    EXPECT_EQ(shown[0].style & MB_BUTTONS_MASK, unsigned(MB_OK));
}

// A link's underline belongs under its own text, also when the view sits
// lower down in a bigger window, as the page pane does below the toolbar.
TEST(ViewLinks, UnderlineLiesUnderTheLinkInsideALargerWindow) {
    QWidget window;
    window.resize(400, 300);
    QWidget pane(&window); // as the splitters hold the page pane
    pane.setGeometry(0, 60, 400, 240);
    // Declared after its parents so that it is destroyed before them; a parent destroyed first
    // would delete this stack object as its child.
    CHTMLView view(&pane, std::make_unique<FixedTextMeasurer>());
    view.setGeometry(0, 60, 300, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The page has a single link, on its first line. The heading and paragraphs add lines below
    // it, where any blue would be an underline in the wrong place.
    Load(view, "<A href=page3>next</A> rest<H2>A heading</H2><P><B>more</B> lines<P>below");
    QCoreApplication::processEvents();

    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = view.viewport()->mapTo(&window, QPoint(0, 0));
    // The first line's box: the top margin, then one line of 20 pixels.
    const int lineTop = origin.y() + PageGeometry::Margin;
    const int lineBottom = lineTop + 20;
    int blueInLine = 0;
    int blueElsewhere = 0;
    for (int y = origin.y(); y < origin.y() + view.viewport()->height(); ++y) {
        for (int x = origin.x(); x < origin.x() + view.viewport()->width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // Strict limits, so that only clearly blue pixels count and greys from smoothed text
            // edges do not.
            if (pixel.blue() > 200 && pixel.red() < 80 && pixel.green() < 80)
                ++(y >= lineTop && y < lineBottom ? blueInLine : blueElsewhere);
        }
    }
    EXPECT_GT(blueInLine, 0);
    EXPECT_EQ(blueElsewhere, 0);
}

// The lowest row of dark pixels between x = left and right, or -1.
int LowestInk(const QImage& image, int left, int right) {
    // Searches upwards from the bottom, so the first dark pixel met is on the lowest row. The
    // right bound is exclusive.
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = left; x < right; ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return y;
    return -1;
}

// Runs of another face on a line stand on its baseline; raised text stands
// above it. "xxxx" (no descenders) at x = 20 to 60, then the other run.
struct BaselineCase {
    const char* name;
    const char* markup;
    int raisedBy; // pixels above the baseline, at least
};

void PrintTo(const BaselineCase& c, std::ostream* out) {
    *out << c.name;
}

class RunsOnALine : public testing::TestWithParam<BaselineCase> {};

TEST_P(RunsOnALine, StandOnItsBaseline) {
    auto view = ShowView(300, 100);
    Load(*view, GetParam().markup);
    // On a single line, the lowest dark row of each column range belongs to the run under test and
    // not to a line further down.
    ASSERT_EQ(view->Layout().LineCount(), 1);
    const QImage shot = Grab(*view);
    const int baseline = LowestInk(shot, 20, 60);
    const int other = LowestInk(shot, 60, 100);
    ASSERT_GT(baseline, 0);
    // Rows count downwards, so a raised run has the smaller number: with the baseline on row 35,
    // the raised case accepts row 32 or less.
    if (GetParam().raisedBy == 0)
        EXPECT_EQ(other, baseline);
    else
        EXPECT_LE(other, baseline - GetParam().raisedBy);
}

// The function at the end names the tests after their cases. Such names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faces, RunsOnALine,
    testing::Values(BaselineCase{"Bold", "xxxx<B>xxxx</B>", 0},
                    BaselineCase{"InlineCode", "xxxx<CODE>xxxx</CODE>", 0},
                    BaselineCase{"CodeFirst", "<CODE>xxxx</CODE><B>xxxx</B>", 0},
                    BaselineCase{"Raised", "xxxx<SUP>xxxx</SUP>", 3}),
    [](const testing::TestParamInfo<BaselineCase>& info) { return std::string(info.param.name); });

TEST(ViewLinks, CursorShowsWhatIsUnderThePointer) {
    auto view = ShowView(300, 100);
    Load(*view, LinkPage);
    QWidget* client = view->viewport();
    QTest::mouseMove(client, {32, 30});
    EXPECT_EQ(client->cursor().shape(), Qt::BitmapCursor); // the reader's pointing hand
    QTest::mouseMove(client, {82, 30});
    EXPECT_EQ(client->cursor().shape(), Qt::ArrowCursor);
    // With the button down and the pointer moved over text, the cursor shows a selection in
    // progress instead of an arrow.
    QTest::mousePress(client, Qt::LeftButton, {}, {82, 30});
    QTest::mouseMove(client, {92, 30});
    EXPECT_EQ(client->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseRelease(client, Qt::LeftButton, {}, {92, 30});
}

} // namespace

namespace {

TEST(ViewSelection, DoubleClickKeepsTheSelection) {
    auto view = ShowView(90, 200);
    Load(*view, ThreeLines);
    Drag(*view, {22, 30}, {42, 30});
    ASSERT_TRUE(view->HasSelection());
    // Lands on the second line, outside the selected offsets 0 to 2, so the selection does not
    // survive merely because it was hit.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, {32, 50});
    EXPECT_TRUE(view->HasSelection());
}

} // namespace
