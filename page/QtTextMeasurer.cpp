#include "QtTextMeasurer.h"

#include "RunFont.h"

#include <QFontMetrics>

QSize QtTextMeasurer::CharacterExtent(unsigned int runFlags, char32_t character) {
    const QFontMetrics metrics(CreateRunFont(runFlags));
    return QSize(metrics.horizontalAdvance(QString::fromUcs4(&character, 1)), metrics.height());
}

TextMeasurer::ExtentTable& QtTextMeasurer::Table() {
    // Used from the user-interface thread only, like every view.
    static ExtentTable screen;
    return screen;
}
