#include "QtTextMeasurer.h"

#include "RunFont.h"
#include "text/Windows1252String.h"

#include <QFontMetrics>

QSize QtTextMeasurer::CharacterExtent(unsigned int runFlags, unsigned char character) {
    const QFontMetrics metrics(CreateRunFont(runFlags));
    return QSize(metrics.horizontalAdvance(Windows1252Character(character)), metrics.height());
}

TextMeasurer::ExtentTable& QtTextMeasurer::Table() {
    // Used from the user-interface thread only, like every view.
    static ExtentTable screen;
    return screen;
}
