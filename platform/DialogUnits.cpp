/*
 * Converts dialog-template units to pixels. The constructor measures the font once and stores two
 * base sizes; the point, size and rectangle conversions all go through X and Y, which scale by
 * them.
 */
#include "DialogUnits.h"

#include <QFontMetrics>
#include <QStringList>

namespace {

// Rounds like the platform's MulDiv.
int ScaleRounded(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // Rounds halves away from zero, the same for both signs: 42 / 4 gives 11 and -42 / 4 gives
    // -11.
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

} // namespace

DialogUnits::DialogUnits(const QFont& dialogFont) {
    const QFontMetrics metrics(dialogFont);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Dividing the width of 52 letters by 26 gives twice the average; adding 1 before halving
    // rounds it.
    baseWidth_ = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    baseHeight_ = metrics.height();
}

QFont DialogUnits::DialogFont(int pointSize) {
    QFont font(QStringLiteral("MS Sans Serif"), pointSize);
    font.setStyleHint(QFont::SansSerif);
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    return font;
}

int DialogUnits::X(int dialogUnits) const {
    return ScaleRounded(dialogUnits, baseWidth_, 4);
}

int DialogUnits::Y(int dialogUnits) const {
    return ScaleRounded(dialogUnits, baseHeight_, 8);
}

QPoint DialogUnits::ToPixels(QPoint dialogUnits) const {
    return {X(dialogUnits.x()), Y(dialogUnits.y())};
}

QSize DialogUnits::ToPixels(QSize dialogUnits) const {
    return {X(dialogUnits.width()), Y(dialogUnits.height())};
}

QRect DialogUnits::ToPixels(QRect dialogUnits) const {
    // Position and size are rounded separately, so equal sizes stay equal in pixels wherever they
    // lie.
    return {ToPixels(dialogUnits.topLeft()), ToPixels(dialogUnits.size())};
}
