// Painting of CHTMLView: highlight backgrounds, the text of the visible
// lines, and the inverted selection on top.
#include "CHTMLView.h"
#include "RunFont.h"
#include "RunText.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <algorithm>

namespace {

QColor ColourOf(COLORREF colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Draws count characters of run from index from with their top-left corner
// at (x, y), each at the x its stored width gives, so that the text lines up
// with hit tests and selection rectangles to the pixel. Returns the width.
int DrawSegment(QPainter& painter, const TextRun& run, int from, int count, int x, int y) {
    QFont font;
    CHTMLView::CreateRunFont(font, run.flags);
    const QString text = runtext::ShownText(run, from, count);
    const QRawFont rawFont = QRawFont::fromFont(font);
    const int ascent = QFontMetrics(font).ascent();

    QList<QPointF> positions;
    positions.reserve(count);
    int width = 0;
    for (int i = 0; i < count; ++i) {
        positions.append(QPointF(width, 0));
        width += run.charWidths[static_cast<std::size_t>(from + i)];
    }

    const QColor colour = (run.flags & RUN_LINK) ? QColor(0, 0, 255) : QColor(0, 0, 0);
    painter.setPen(colour);
    // One glyph a code point, as there is one width a character.
    const QList<quint32> glyphs =
        rawFont.isValid() ? rawFont.glyphIndexesForString(text) : QList<quint32>{};
    if (glyphs.size() == count) {
        QGlyphRun glyphRun;
        glyphRun.setRawFont(rawFont);
        glyphRun.setGlyphIndexes(glyphs);
        glyphRun.setPositions(positions);
        painter.drawGlyphRun(QPointF(x, y + ascent), glyphRun);
    } else {
        // No raw access to the font: let the painter place the glyphs.
        QFont plain = font;
        plain.setUnderline(false);
        painter.setFont(plain);
        painter.drawText(QPoint(x, y + ascent), text);
    }
    // The underline is drawn here rather than by the glyph run: on a widget
    // inside a larger window the glyph run's own decoration lands below the
    // text by the widget's offset in that window. Drawn under the stored
    // widths, it also spans exactly what hit tests and selections use.
    if (font.underline() && width > 0) {
        const QFontMetrics metrics(font);
        const int thickness = std::max(1, metrics.lineWidth());
        painter.fillRect(x, y + ascent + metrics.underlinePos(), width, thickness, colour);
    }
    return width;
}

} // namespace

void CHTMLView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    OnDraw(painter);
}

void CHTMLView::OnDraw(QPainter& painter) {
    PaintHighlights(painter);
    const Qt::BGMode oldMode = painter.backgroundMode();
    painter.setBackgroundMode(Qt::TransparentMode);
    DrawRuns(painter);
    painter.setBackgroundMode(oldMode);
    InvertSelection(&painter);
}

void CHTMLView::DrawRuns(QPainter& painter) {
    const int first = FirstVisibleLine();
    const int lineCount = m_layout.LineCount();
    if (first < 0 || first >= lineCount)
        return;
    const QRect client = ClientRect();
    const int x0 = client.left() + m_margins.left();
    const int clientBottom = client.top() + client.height();
    const QPen oldPen = painter.pen();
    const QFont oldFont = painter.font();
    int y = client.top() + m_margins.top();

    for (int i = first; i < lineCount && y <= clientBottom; ++i) {
        const TextLine& line = m_layout.Lines()[static_cast<std::size_t>(i)];
        int x = x0;
        for (const TextRun* run = line.start.run;; ++run) {
            const int from = run == line.start.run ? line.start.index : 0;
            const int last = run == line.end.run ? line.end.index : run->length - 1;
            x += DrawSegment(painter, *run, from, last - from + 1, x, y);
            if (run == line.end.run)
                break;
        }
        y += line.Advance();
    }
    painter.setPen(oldPen);
    painter.setFont(oldFont);
}

void CHTMLView::PaintHighlights(QPainter& painter) {
    const QBrush oldBackground = painter.background();
    for (const HighlightRecord& highlight : m_highlights) {
        const QColor colour = ColourOf(highlight.colour);
        for (const QRect& rectangle : RangeRectangles(highlight.start, highlight.end))
            painter.fillRect(rectangle, colour);
        painter.setBackground(colour);
    }
    painter.setBackground(oldBackground);
}

void CHTMLView::InvertSelection(QPainter* painter) {
    if (!m_bSelection || m_selAnchor == m_selEnd)
        return;
    m_rcSelection = QRect();
    const auto [from, to] = SelectionInOrder();
    if (painter) {
        painter->save();
        painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    }
    for (const QRect& rectangle : RangeRectangles(from, to)) {
        if (painter)
            painter->fillRect(rectangle, Qt::black);
        m_rcSelection |= rectangle;
    }
    if (painter)
        painter->restore();
}
