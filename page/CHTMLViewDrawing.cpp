// Painting of CHTMLView: highlight backgrounds, the text of the visible
// lines, and the inverted selection on top.
#include "CHTMLView.h"
#include "GlyphCache.h"
#include "RunFont.h"
#include "RunText.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <vector>

namespace {

QColor ColourOf(COLORREF colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void SetTextPen(QPainter& painter, const TextRun& run) {
    painter.setPen((run.flags & RUN_LINK) ? QColor(0, 0, 255) : QColor(0, 0, 0));
}

// Draws a piece one glyph a character, each at the x its stored width gives,
// so that the text lines up with hit tests and selection rectangles to the
// pixel. Each glyph comes from the font the platform's layout picks for the
// character, as the screen measurer measured it.
void DrawGlyphs(QPainter& painter, const QFont& font, const PageGeometry::LinePiece& piece,
                int baseline) {
    const TextRun& run = *piece.run;
    GlyphCache& cache = GlyphCache::Screen();
    const QString text = runtext::ShownText(run, piece.from, piece.count);
    QRawFont groupFont;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    int groupLeft = 0;
    const auto flush = [&] {
        if (!glyphs.isEmpty()) {
            QGlyphRun glyphRun;
            glyphRun.setRawFont(groupFont);
            glyphRun.setGlyphIndexes(glyphs);
            glyphRun.setPositions(positions);
            painter.drawGlyphRun(QPointF(groupLeft, baseline), glyphRun);
        }
        glyphs.clear();
        positions.clear();
    };
    int x = piece.left;
    qsizetype at = 0;
    for (int i = 0; i < piece.count; ++i) {
        const bool pair =
            text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const char32_t character =
            pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
        const qsizetype units = pair ? 2 : 1;
        const GlyphCache::Glyph glyph = cache.Resolve(run.flags, character);
        if (glyph.font < 0) {
            // No single glyph: the painter places whatever stands for it.
            flush();
            QFont plain = font;
            plain.setUnderline(false);
            painter.setFont(plain);
            painter.drawText(QPoint(x, baseline), text.mid(at, units));
        } else {
            const QRawFont& glyphFont = cache.Font(glyph.font);
            if (glyphs.isEmpty() || !(glyphFont == groupFont)) {
                flush();
                groupFont = glyphFont;
                groupLeft = x;
            }
            glyphs.append(glyph.index);
            positions.append(QPointF(x - groupLeft, 0));
        }
        x += run.charWidths[static_cast<std::size_t>(piece.from + i)];
        at += units;
    }
    flush();
}

// Draws a piece with the platform's text layout, which joins, reorders and
// mirrors glyphs: for shaped scripts and right-to-left text. The piece keeps
// its place: a right-to-left one ends at its right edge.
void DrawLaidOut(QPainter& painter, const PageGeometry::LinePiece& piece, int baseline) {
    QFont plain = CreateShapedRunFont(piece.run->flags);
    plain.setUnderline(false);
    QTextLayout layout(runtext::ShownText(*piece.run, piece.from, piece.count), plain);
    QTextOption option;
    option.setTextDirection(piece.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();
    if (!line.isValid())
        return;
    const qreal left =
        piece.rightToLeft ? piece.left + piece.width - line.naturalTextWidth() : piece.left;
    layout.draw(&painter, QPointF(left, baseline - line.ascent()));
}

// A blank that takes no width (see PageLayout::HideBlanks) is no glyph: the
// platform's layout would give it its own width and move what follows.
PageGeometry::LinePiece WithoutHiddenBlank(PageGeometry::LinePiece piece) {
    const TextRun& run = *piece.run;
    if (piece.count > 0 && run.charWidths[static_cast<std::size_t>(piece.from)] == 0) {
        const auto first = static_cast<unsigned char>(run.text[runtext::ByteOf(run, piece.from)]);
        if (first == ' ' || (first >= 9 && first <= 13)) {
            ++piece.from;
            --piece.count;
        }
    }
    return piece;
}

// A piece of a line with the font it is drawn in.
struct FontedPiece {
    PageGeometry::LinePiece piece;
    QFont font;
    int ascent = 0;
};

// The pieces of line with their fonts, and the pixels from the line's top
// to its baseline: that of its tallest face, so that runs in other faces
// (inline code) stand on the same baseline; raised text alone has none.
std::vector<FontedPiece> FontedPiecesOf(const PageGeometry& geometry, const TextLine& line, int x0,
                                        int& lineAscent) {
    std::vector<FontedPiece> pieces;
    lineAscent = 0;
    int raisedAscent = 0;
    for (const PageGeometry::LinePiece& piece : geometry.PiecesOf(line, x0)) {
        FontedPiece& fonted = pieces.emplace_back();
        fonted.piece = piece;
        CHTMLView::CreateRunFont(fonted.font, piece.run->flags);
        fonted.ascent = QFontMetrics(fonted.font).ascent();
        int& ascent = (piece.run->flags & RUN_SUP) ? raisedAscent : lineAscent;
        ascent = std::max(ascent, fonted.ascent);
    }
    if (lineAscent == 0)
        lineAscent = raisedAscent;
    return pieces;
}

// Raised text stands on a baseline of its own, its smaller face's ascent
// below the line's top.
void DrawPiece(QPainter& painter, const FontedPiece& fonted, int y, int lineAscent) {
    const PageGeometry::LinePiece piece = WithoutHiddenBlank(fonted.piece);
    const TextRun& run = *piece.run;
    const QFont& font = fonted.font;
    const int baseline = y + ((run.flags & RUN_SUP) ? fonted.ascent : lineAscent);
    SetTextPen(painter, run);
    if (run.shaped || piece.rightToLeft)
        DrawLaidOut(painter, piece, baseline);
    else
        DrawGlyphs(painter, font, piece, baseline);
    // The underline is drawn here rather than by the glyph run: on a widget
    // inside a larger window the glyph run's own decoration lands below the
    // text by the widget's offset in that window. Drawn under the stored
    // widths, it also spans exactly what hit tests and selections use.
    if (font.underline() && piece.width > 0) {
        const QFontMetrics metrics(font);
        const int thickness = std::max(1, metrics.lineWidth());
        painter.fillRect(piece.left, baseline + metrics.underlinePos(), piece.width, thickness,
                         painter.pen().color());
    }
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

    for (int i = m_geometry.BandStart(first); i < lineCount && y <= clientBottom; ++i) {
        const TextLine& line = m_layout.Lines()[static_cast<std::size_t>(i)];
        int lineAscent = 0;
        for (const FontedPiece& piece : FontedPiecesOf(m_geometry, line, x0, lineAscent))
            DrawPiece(painter, piece, y, lineAscent);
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
