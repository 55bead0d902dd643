#include "RunFont.h"

#include "TextRun.h"

namespace {

const QString SerifFace = QStringLiteral("Times New Roman");
const QString SansFace = QStringLiteral("Arial");
const QString MonospacedFace = QStringLiteral("Courier New");

// Where the page's faces are not installed, metric-compatible ones stand in.
void InstallSubstitutes() {
    static const bool installed = [] {
        QFont::insertSubstitutions(SerifFace,
                                   QStringList{QStringLiteral("Liberation Serif"),
                                               QStringLiteral("Tinos"), QStringLiteral("serif")});
        QFont::insertSubstitutions(SansFace, QStringList{QStringLiteral("Liberation Sans"),
                                                         QStringLiteral("Arimo"),
                                                         QStringLiteral("sans-serif")});
        QFont::insertSubstitutions(MonospacedFace, QStringList{QStringLiteral("Liberation Mono"),
                                                               QStringLiteral("Cousine"),
                                                               QStringLiteral("DejaVu Sans Mono"),
                                                               QStringLiteral("monospace")});
        return true;
    }();
    (void)installed;
}

} // namespace

QFont CreateRunFont(unsigned int runFlags) {
    InstallSubstitutes();
    QString face = SerifFace;
    QFont::StyleHint family = QFont::Serif;
    int pixelHeight = 16;
    bool bold = (runFlags & RUN_BOLD) != 0;
    if (runFlags & RUN_H1) {
        face = SansFace;
        family = QFont::SansSerif;
        pixelHeight = 30;
    } else if (runFlags & RUN_H2) {
        face = SansFace;
        family = QFont::SansSerif;
        pixelHeight = 20;
    } else if (runFlags & RUN_H3) {
        pixelHeight = 18;
        bold = true;
    }
    if (runFlags & RUN_CODE) {
        face = MonospacedFace;
        family = QFont::TypeWriter;
        // A monospaced face of the same size looks a size larger than the
        // text around it: its letters are wider and its x-height greater.
        pixelHeight = pixelHeight * 7 / 8;
    }
    // Raised text (note references) is drawn at two thirds of the size.
    if (runFlags & RUN_SUP)
        pixelHeight = pixelHeight * 2 / 3;

    QFont font(face);
    font.setStyleHint(family);
    // Pixel size is the character height, excluding internal leading.
    font.setPixelSize(pixelHeight);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic((runFlags & RUN_ITALIC) != 0);
    font.setUnderline((runFlags & RUN_LINK) != 0);
    font.setStrikeOut(false);
    // Characters are measured one by one, so drawing must not pair them.
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QFont CreateShapedRunFont(unsigned int runFlags) {
    QFont font = CreateRunFont(runFlags);
    font.setKerning(true);
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}
