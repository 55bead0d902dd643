#include "PageGeometry.h"

#include "PageLayout.h"
#include "RunText.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// A position as a pair that orders as the page does; the end of the page
// after every character.
std::pair<int, int> Key(const PageLayout& layout, const TextPosition& position) {
    if (position.IsEndOfPage())
        return {static_cast<int>(layout.Runs().size()), 0};
    return {layout.RunIndex(position.run), position.index};
}

int SumOfWidths(const TextRun& run, int from, int count) {
    int sum = 0;
    for (int i = from; i < from + count; ++i)
        sum += run.charWidths[static_cast<std::size_t>(i)];
    return sum;
}

} // namespace

std::vector<PageGeometry::LinePiece> PageGeometry::PiecesOf(const TextLine& line, int x0) const {
    std::vector<LinePiece> pieces;
    int total = 0;
    for (const TextRun* run = line.start.run;; ++run) {
        const int from = run == line.start.run ? line.start.index : 0;
        const int last = run == line.end.run ? line.end.index : run->length - 1;
        LinePiece piece;
        piece.run = run;
        piece.from = from;
        piece.count = last - from + 1;
        piece.width = SumOfWidths(*run, from, piece.count);
        piece.rightToLeft = run->direction != 0 ? run->direction < 0 : line.rightToLeft;
        total += piece.width;
        pieces.push_back(piece);
        if (run == line.end.run)
            break;
    }
    // Runs against the paragraph's direction that follow each other read
    // in their own order: reversed among themselves before the whole line
    // is laid from its starting side.
    for (auto begin = pieces.begin(); begin != pieces.end();) {
        if (begin->rightToLeft == line.rightToLeft) {
            ++begin;
            continue;
        }
        auto end = begin;
        while (end != pieces.end() && end->rightToLeft != line.rightToLeft)
            ++end;
        std::reverse(begin, end);
        begin = end;
    }
    // The line starts at its indent; a right-to-left one ends where its
    // room does: in a table cell at its column's right edge, in the text
    // its indent in from the right edge, as it reads from there.
    if (line.rightToLeft) {
        std::reverse(pieces.begin(), pieces.end());
        if (line.width > 0)
            x0 += line.left + std::max(0, line.width - total);
        else
            x0 += std::max(0, layout_.LineWidth() - line.left - total);
    } else {
        x0 += line.left;
    }
    int x = x0;
    for (LinePiece& piece : pieces) {
        piece.left = x;
        x += piece.width;
    }
    return pieces;
}

bool PageGeometry::PositionFromPoint(QPoint point, int firstVisibleLine, TextPosition& position,
                                     QPoint* caret) const {
    const int lineCount = layout_.LineCount();
    if (lineCount == 0 || firstVisibleLine < 0 || firstVisibleLine >= lineCount)
        return false;

    int y = Margin;
    int lineIndex = BandStart(firstVisibleLine);
    while (y + layout_.LineHeight(lineIndex) < point.y()) {
        y += layout_.LineHeight(lineIndex);
        if (++lineIndex == lineCount)
            return false;
    }
    lineIndex = CellUnder(lineIndex, point.x());

    const TextLine& line = layout_.Lines()[static_cast<std::size_t>(lineIndex)];
    std::vector<LinePiece> pieces = PiecesOf(line, Margin);
    // From the side the line starts on: a point before it hits the first
    // character, one beyond its end hits nothing. Mirrored on a right-to-
    // left line, whose x runs leftwards from its right edge.
    const int mirror = line.rightToLeft ? -1 : 1;
    if (line.rightToLeft)
        std::reverse(pieces.begin(), pieces.end());
    const int px = point.x() * mirror;
    for (const LinePiece& piece : pieces) {
        const bool backwards = piece.rightToLeft != line.rightToLeft;
        // The piece's near edge in the line's direction, mirrored.
        const int edge = line.rightToLeft ? -(piece.left + piece.width) : piece.left;
        int x = edge;
        for (int k = 0; k < piece.count; ++k) {
            // Characters from the near edge: the last first when the piece
            // goes against its line.
            const int index = backwards ? piece.from + piece.count - 1 - k : piece.from + k;
            const int width = piece.run->charWidths[static_cast<std::size_t>(index)];
            if (x + width < px) {
                x += width;
                continue;
            }
            // The boundary before the character lies on its leading edge:
            // the near one, unless the piece goes backwards.
            const TextPosition before{piece.run, index};
            const TextPosition after = layout_.Successor(before);
            const bool nearer = px - x < x + width - px; // ties go to the far edge
            const bool beforeWins = nearer != backwards;
            position = SnapToCluster(beforeWins ? before : after, !beforeWins);
            const int caretX = nearer ? x : x + width;
            if (caret)
                *caret = QPoint(caretX * mirror, y);
            return true;
        }
    }
    return false;
}

int PageGeometry::BandStart(int index) const {
    const auto& lines = layout_.Lines();
    while (index > 0 && lines[static_cast<std::size_t>(index - 1)].sharesTop)
        --index;
    return index;
}

int PageGeometry::CellUnder(int index, int x) const {
    const auto& lines = layout_.Lines();
    const int count = static_cast<int>(lines.size());
    int chosen = BandStart(index);
    // The band's lines go from its leftmost column to its rightmost.
    for (int i = chosen; i < count; ++i) {
        if (Margin + lines[static_cast<std::size_t>(i)].left <= x)
            chosen = i;
        if (!lines[static_cast<std::size_t>(i)].sharesTop)
            break;
    }
    return chosen;
}

bool PageGeometry::NotAfter(const TextPosition& position, const TextPosition& other) const {
    return Key(layout_, position) <= Key(layout_, other);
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

TextPosition PageGeometry::SnapToCluster(const TextPosition& position, bool forward) const {
    // Only shaped runs hold clusters of more than one character.
    if (position.IsEndOfPage() || position.index == 0 || !position.run->shaped)
        return position;
    const TextRun& run = *position.run;
    const QString text = runtext::ShownText(run, 0, run.length);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    // Cluster boundaries in code points: the previous one and the next.
    int previous = 0;
    int index = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at].isLowSurrogate())
            continue;
        clusters.setPosition(at);
        if (clusters.isAtBoundary()) {
            if (index == position.index)
                return position;
            if (index > position.index)
                return forward ? TextPosition{&run, index} : TextPosition{&run, previous};
            previous = index;
        }
        ++index;
    }
    if (!forward)
        return {&run, previous};
    return layout_.Successor({&run, run.length - 1});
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
    const std::pair<int, int> fromKey = Key(layout_, from);
    const std::pair<int, int> toKey = Key(layout_, to);

    const int x0 = client.left() + Margin;
    const int clientBottom = client.top() + client.height();
    int y = client.top() + Margin;
    // Lines in page order but for the cells of a table row, which go band
    // by band: each line is asked whether it holds part of the range.
    const int firstLine = firstVisibleLine >= 0 && firstVisibleLine < lineCount
                              ? BandStart(firstVisibleLine)
                              : firstVisibleLine;
    for (int i = firstLine; i >= 0 && i < lineCount && y <= clientBottom; ++i) {
        const TextLine& line = layout_.Lines()[static_cast<std::size_t>(i)];
        if (Key(layout_, line.start) < toKey && fromKey <= Key(layout_, line.end)) {
            const std::size_t firstOfLine = rectangles.size();
            for (const LinePiece& piece : PiecesOf(line, x0)) {
                // The piece's characters in [from, to).
                const int runIndex = layout_.RunIndex(piece.run);
                int a = piece.from;
                int b = piece.from + piece.count;
                if (std::pair(runIndex, b - 1) < fromKey || !(std::pair(runIndex, a) < toKey))
                    continue;
                if (std::pair(runIndex, a) < fromKey)
                    a = fromKey.second;
                if (!(std::pair(runIndex, b) <= toKey))
                    b = toKey.first == runIndex ? toKey.second : b;
                const int offset = SumOfWidths(*piece.run, piece.from, a - piece.from);
                const int width = SumOfWidths(*piece.run, a, b - a);
                if (width <= 0)
                    continue;
                const int left = piece.rightToLeft ? piece.left + piece.width - offset - width
                                                   : piece.left + offset;
                QRect rectangle(left, y, width, line.height + StripOverhang);
                // Pieces side by side make one strip.
                if (rectangles.size() > firstOfLine &&
                    rectangles.back().left() + rectangles.back().width() == left)
                    rectangles.back().setWidth(rectangles.back().width() + width);
                else
                    rectangles.push_back(rectangle);
            }
        }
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

std::pair<TextPosition, TextPosition> PageGeometry::InPageOrder(const TextPosition& a,
                                                                const TextPosition& b) const {
    if (Key(layout_, b) < Key(layout_, a))
        return {b, a};
    return {a, b};
}
