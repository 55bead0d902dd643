#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

// Converts dialog-template units to pixels from the dialog font, as the
// original platform laid out its dialogs: a horizontal unit is a quarter of
// the font's average character width, a vertical unit an eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& dialogFont);

    // The templates' "8-point MS Sans Serif", or its stand-in on this machine.
    static QFont DialogFont(int pointSize = 8);

    int X(int dialogUnits) const;
    int Y(int dialogUnits) const;
    QPoint ToPixels(QPoint dialogUnits) const;
    QSize ToPixels(QSize dialogUnits) const;
    QRect ToPixels(QRect dialogUnits) const;

    int BaseWidth() const { return baseWidth_; }   // pixels
    int BaseHeight() const { return baseHeight_; } // pixels

private:
    int baseWidth_;
    int baseHeight_;
};
