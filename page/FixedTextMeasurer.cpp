/*
 * Answers extents from fixed sizes, whatever the character; a run with several heading flags takes
 * the highest heading's height.
 */
#include "FixedTextMeasurer.h"

#include "TextRun.h"

QSize FixedTextMeasurer::CharacterExtent(unsigned int runFlags, char32_t) {
    ++calls_;
    int height = sizes_.textHeight;
    if (runFlags & RUN_H1)
        height = sizes_.h1Height;
    else if (runFlags & RUN_H2)
        height = sizes_.h2Height;
    else if (runFlags & RUN_H3)
        height = sizes_.h3Height;
    return QSize(sizes_.characterWidth, height);
}
