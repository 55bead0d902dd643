#pragma once

#include "TextPosition.h"

#include <QPoint>
#include <QRect>
#include <optional>
#include <utility>
#include <vector>

class PageLayout;
struct TextLine;
struct TextRun;

// Hit tests, character offsets and the rectangles of a text range over a
// laid-out page. All points and rectangles are pixels in client coordinates;
// the first visible line is drawn at the top margin.
class PageGeometry {
public:
    static constexpr int Margin = 20; // pixels on every side of the text
    // Pixels by which a range's rectangle is taller than its line.
    static constexpr int StripOverhang = 2;

    // The characters of one run on one line, where they are drawn.
    struct LinePiece {
        const TextRun* run = nullptr;
        int from = 0;  // first character
        int count = 0; // characters
        int left = 0;  // pixels, client coordinates
        int width = 0; // pixels: the sum of the characters' widths
        // The characters go from right to left: from is at the right edge.
        bool rightToLeft = false;
    };

    explicit PageGeometry(const PageLayout& layout) : layout_(layout) {}

    // The pieces of line in the order they lie from left to right, the line
    // starting at x0 plus its indent (its paragraph's right-to-left lines end
    // at x0 plus the layout's line width, less the indent). A left-to-right line holds its runs in
    // page order, a right-to-left one from right to left; runs of the other direction that follow
    // each other keep their own order among them.
    std::vector<LinePiece> PiecesOf(const TextLine& line, int x0) const;

    // True when point lies over a character of a line at or below the first
    // visible line. position is the boundary nearer the point, never inside
    // a grapheme cluster; caret is its x and the top of its line.
    bool PositionFromPoint(QPoint point, int firstVisibleLine, TextPosition& position,
                           QPoint* caret) const;
    // The line that holds position, or none (the end of the page is in none).
    std::optional<int> LineOfPosition(const TextPosition& position) const;
    // Characters from the start of the page up to position.
    int OffsetOfPosition(const TextPosition& position) const;
    // Offset 0 is the first character and the page's character count the end
    // of the page; a greater offset is no position of the page.
    std::optional<TextPosition> PositionOfOffset(int offset) const;
    // position moved to the nearest boundary of a grapheme cluster (an "e"
    // with its combining accent, a syllable of a shaped script), forwards or
    // backwards; unchanged when it is one already.
    TextPosition SnapToCluster(const TextPosition& position, bool forward) const;

    // The rectangles that cover from up to, not including, to on the visible
    // lines of client; each is 2 pixels taller than its line.
    std::vector<QRect> RangeRectangles(const TextPosition& from, const TextPosition& to,
                                       int firstVisibleLine, const QRect& client) const;

    // The first line of the band that holds line index: lines of a table
    // row's cells share their top (TextLine::sharesTop), so a band is
    // drawn and hit from its first line whichever of its lines is the
    // first visible one.
    int BandStart(int index) const;

    // The two ends of a drag in text order, decided by their caret points.
    static std::pair<TextPosition, TextPosition> OrderedEnds(const TextPosition& anchor,
                                                             QPoint anchorPoint,
                                                             const TextPosition& end,
                                                             QPoint endPoint);
    // The two ends in page order.
    std::pair<TextPosition, TextPosition> InPageOrder(const TextPosition& a,
                                                      const TextPosition& b) const;

private:
    // Of the band that holds line index, the line whose cell lies under x
    // (client pixels): the last that starts at or before it, else the first.
    int CellUnder(int index, int x) const;
    // Whether position comes before or at other in page order.
    bool NotAfter(const TextPosition& position, const TextPosition& other) const;

    const PageLayout& layout_;
};
