#pragma once

#include "TextMeasurer.h"

// Measures with the screen's font metrics of the run's font. Needs a
// QGuiApplication.
class QtTextMeasurer : public TextMeasurer {
public:
    QSize CharacterExtent(unsigned int runFlags, unsigned char character) override;
};
