#pragma once

#include <QSize>

// Measures single characters in the font of a run's style. The page view uses
// the screen's font metrics; tests use fixed sizes so that layout is checked
// to the pixel whatever fonts are installed.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Pixels: the text extent of one Windows-1252 character alone, in the font
    // that the run flags select (no kerning with any neighbour).
    virtual QSize CharacterExtent(unsigned int runFlags, unsigned char character) = 0;
};
