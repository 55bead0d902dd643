#pragma once

#include "TextMeasurer.h"

// Every character has the same width; the height depends on the heading
// level only. Counts its calls, so callers can see how often they measure.
class FixedTextMeasurer : public TextMeasurer {
public:
    struct Sizes {
        int characterWidth = 10; // pixels
        int textHeight = 20;     // pixels, for runs that are not headings
        int h1Height = 40;
        int h2Height = 30;
        int h3Height = 25;
    };

    FixedTextMeasurer() = default;
    explicit FixedTextMeasurer(const Sizes& sizes) : sizes_(sizes) {}

    QSize CharacterExtent(unsigned int runFlags, char32_t character) override;
    int Calls() const { return calls_; }

private:
    Sizes sizes_;
    int calls_ = 0;
};
