/*
 * Converts between client-area points, text positions, character offsets and rectangles, reading
 * the lines and runs of a layout it does not change. Points and rectangles are found by walking
 * down from the first visible line at the top margin and adding up line heights, then character
 * widths. Offsets count characters through the runs alone, so they do not depend on line breaks or
 * scrolling.
 */
#include "PageGeometry.h"

#include "PageLayout.h"

bool PageGeometry::PositionFromPoint(QPoint point, int firstVisibleLine, TextPosition& position,
                                     QPoint* caret) const {
    const int lineCount = layout_.LineCount();
    if (lineCount == 0 || firstVisibleLine < 0 || firstVisibleLine >= lineCount)
        return false;

    int y = Margin;
    int lineIndex = firstVisibleLine;
    // A point above the first visible line still lands on that line, and one exactly on a boundary
    // belongs to the upper line.
    while (y + layout_.LineHeight(lineIndex) < point.y()) {
        y += layout_.LineHeight(lineIndex);
        if (++lineIndex == lineCount)
            return false;
    }

    const TextLine& line = layout_.Lines()[static_cast<std::size_t>(lineIndex)];
    int x = Margin;
    for (TextPosition p = line.start;; p = layout_.Successor(p)) {
        const int width = PageLayout::WidthAt(p);
        if (x + width >= point.x()) {
            // With a 10 pixel character, a point 4 pixels in gives the position before it, and 5
            // pixels in the position after it. Past the last character of a line, that position
            // may belong to the next line, while the caret stays at this line's right edge.
            int caretX = x;
            // At least as close to the right edge: ties go right.
            if (point.x() - x >= x + width - point.x()) {
                position = layout_.Successor(p);
                caretX = x + width;
            } else {
                position = p;
            }
            if (caret)
                *caret = QPoint(caretX, y);
            return true;
        }
        x += width;
        // The point lies to the right of the line's text.
        if (p == line.end)
            return false;
    }
}

bool PageGeometry::NotAfter(const TextPosition& position, const TextPosition& other) const {
    const int run = layout_.RunIndex(position.run);
    const int otherRun = layout_.RunIndex(other.run);
    return run < otherRun || (run == otherRun && position.index <= other.index);
}

std::optional<int> PageGeometry::LineOfPosition(const TextPosition& position) const {
    if (position.IsEndOfPage())
        return std::nullopt;
    const auto& lines = layout_.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Both ends are inclusive, because a line's end is its last character.
        if (NotAfter(lines[i].start, position) && NotAfter(position, lines[i].end))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

int PageGeometry::OffsetOfPosition(const TextPosition& position) const {
    if (position.IsEndOfPage())
        return layout_.CharacterCount();
    int offset = 0;
    for (const TextRun& run : layout_.Runs()) {
        // Runs are matched by address, so the position must point into this layout's own runs.
        if (&run == position.run)
            return offset + position.index;
        offset += run.length;
    }
    return offset;
}

std::optional<TextPosition> PageGeometry::PositionOfOffset(int offset) const {
    if (offset <= 0)
        return layout_.FirstPosition();
    if (offset > layout_.CharacterCount())
        return std::nullopt;
    for (const TextRun& run : layout_.Runs()) {
        // With runs of 5 and 3 characters, offset 5 is the first character of the second run, and
        // 8 falls through to the end of the page.
        if (offset < run.length)
            return TextPosition{&run, offset};
        offset -= run.length;
    }
    return TextPosition{};
}

std::vector<QRect> PageGeometry::RangeRectangles(const TextPosition& from, const TextPosition& to,
                                                 int firstVisibleLine, const QRect& client) const {
    std::vector<QRect> rectangles;
    if (from == to)
        return rectangles;
    const std::optional<int> fromLine = LineOfPosition(from);
    if (!fromLine)
        return rectangles;
    const int lineCount = layout_.LineCount();
    // A range that runs to the end of the page has no line for its end, so it extends through the
    // last line.
    const int toLine = LineOfPosition(to).value_or(lineCount - 1);

    const int x0 = client.left() + Margin;
    const int clientBottom = client.top() + client.height();
    int y = client.top() + Margin;
    for (int i = firstVisibleLine; i >= 0 && i < lineCount && y <= clientBottom; ++i) {
        const TextLine& line = layout_.Lines()[static_cast<std::size_t>(i)];
        // Lines before the range still pass through the loop, since their heights place the ones
        // that follow.
        if (i >= *fromLine && i <= toLine) {
            int x = x0;
            TextPosition p = line.start;
            if (i == *fromLine) {
                for (; p != from; p = layout_.Successor(p))
                    x += PageLayout::WidthAt(p);
            }
            int right = x;
            // Stops before to, so that a range ending at the start of a line
            // does not paint that line's first character.
            while (p != to) {
                right += PageLayout::WidthAt(p);
                if (p == line.end)
                    break;
                p = layout_.Successor(p);
            }
            if (right > x)
                rectangles.emplace_back(x, y, right - x, line.height + StripOverhang);
        }
        if (i >= toLine)
            break;
        y += layout_.LineHeight(i);
    }
    return rectangles;
}

std::pair<TextPosition, TextPosition> PageGeometry::OrderedEnds(const TextPosition& anchor,
                                                                QPoint anchorPoint,
                                                                const TextPosition& end,
                                                                QPoint endPoint) {
    // Caret points carry the top of their line, so x decides only between ends on the same line.
    // Equal points keep the anchor first.
    const bool anchorAfterEnd = anchorPoint.y() > endPoint.y() ||
                                (anchorPoint.y() == endPoint.y() && anchorPoint.x() > endPoint.x());
    if (anchorAfterEnd)
        return {end, anchor};
    return {anchor, end};
}
