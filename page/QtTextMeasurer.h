#pragma once

#include "TextMeasurer.h"

// Measures with the screen's font metrics of the run's font. Needs a
// QGuiApplication. The page fonts are the same for every view, so all
// screen measurers share one table of extents for the life of the process.
class QtTextMeasurer : public TextMeasurer {
public:
    QSize CharacterExtent(unsigned int runFlags, char32_t character) override;
    // With the platform's text layout, which joins and reorders glyphs.
    void MeasureShaped(unsigned int runFlags, const QString& text, int* widths) override;

protected:
    ExtentTable& Table() override;
};
