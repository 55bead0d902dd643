#include "QtTextMeasurer.h"

#include "RunFont.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <cmath>
#include <cstdlib>

QSize QtTextMeasurer::CharacterExtent(unsigned int runFlags, char32_t character) {
    // The font's metrics fall back through the installed fonts as drawing
    // does, so a character the face lacks gets the width of the glyph that
    // is drawn for it.
    const QFontMetrics metrics(CreateRunFont(runFlags));
    return QSize(metrics.horizontalAdvance(QString::fromUcs4(&character, 1)), metrics.height());
}

void QtTextMeasurer::MeasureShaped(unsigned int runFlags, const QString& text, int* widths) {
    QTextLayout layout(text, CreateShapedRunFont(runFlags));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        TextMeasurer::MeasureShaped(runFlags, text, widths);
        return;
    }
    line.setLineWidth(1e7);
    layout.endLayout();
    // Each cluster spans between the carets at its two ends; rounding the
    // carets rather than the spans keeps the sum the run's whole width.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    int index = 0;
    long startX = std::lround(line.cursorToX(0));
    while (start < text.size()) {
        qsizetype end = clusters.toNextBoundary();
        if (end < 0)
            end = text.size();
        const long endX = std::lround(line.cursorToX(static_cast<int>(end)));
        bool firstOfCluster = true;
        for (qsizetype at = start; at < end; ++at) {
            if (text[at].isLowSurrogate())
                continue;
            widths[index++] = firstOfCluster ? static_cast<int>(std::labs(endX - startX)) : 0;
            firstOfCluster = false;
        }
        start = end;
        startX = endX;
    }
}

TextMeasurer::ExtentTable& QtTextMeasurer::Table() {
    // Used from the user-interface thread only, like every view.
    static ExtentTable screen;
    return screen;
}
