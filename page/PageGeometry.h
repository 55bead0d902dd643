#pragma once

#include "TextPosition.h"

#include <QPoint>
#include <QRect>
#include <optional>
#include <utility>
#include <vector>

class PageLayout;

// Hit tests, character offsets and the rectangles of a text range over a
// laid-out page. All points and rectangles are pixels in client coordinates;
// the first visible line is drawn at the top margin.
class PageGeometry {
public:
    static constexpr int Margin = 20; // pixels on every side of the text
    // Pixels by which a range's rectangle is taller than its line.
    static constexpr int StripOverhang = 2;

    explicit PageGeometry(const PageLayout& layout) : layout_(layout) {}

    // True when point lies over a character of a line at or below the first
    // visible line. position is the boundary nearer the point; caret is its
    // x and the top of its line.
    bool PositionFromPoint(QPoint point, int firstVisibleLine, TextPosition& position,
                           QPoint* caret) const;
    // The line that holds position, or none (the end of the page is in none).
    std::optional<int> LineOfPosition(const TextPosition& position) const;
    // Characters from the start of the page up to position.
    int OffsetOfPosition(const TextPosition& position) const;
    // Offset 0 is the first character and the page's character count the end
    // of the page; a greater offset is no position of the page.
    std::optional<TextPosition> PositionOfOffset(int offset) const;

    // The rectangles that cover from up to, not including, to on the visible
    // lines of client; each is 2 pixels taller than its line.
    std::vector<QRect> RangeRectangles(const TextPosition& from, const TextPosition& to,
                                       int firstVisibleLine, const QRect& client) const;

    // The two ends of a drag in text order, decided by their caret points.
    static std::pair<TextPosition, TextPosition> OrderedEnds(const TextPosition& anchor,
                                                             QPoint anchorPoint,
                                                             const TextPosition& end,
                                                             QPoint endPoint);

private:
    // Whether position comes before or at other in page order.
    bool NotAfter(const TextPosition& position, const TextPosition& other) const;

    const PageLayout& layout_;
};
