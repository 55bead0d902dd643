/*
 * Keeps one table of character extents per font style, so that runs differing only in other flags
 * share their measurements.
 */
#include "TextMeasurer.h"

#include "TextRun.h"

namespace {

// The six bits that choose a font, packed into 0..63.
std::size_t StyleIndex(unsigned int runFlags) {
    // Each flag has its own bit, so combinations never collide: bold and RUN_H1 give 1 + 4 = 5.
    return ((runFlags & RUN_BOLD) ? 1u : 0u) | ((runFlags & RUN_ITALIC) ? 2u : 0u) |
           ((runFlags & RUN_H1) ? 4u : 0u) | ((runFlags & RUN_H2) ? 8u : 0u) |
           ((runFlags & RUN_H3) ? 16u : 0u) | ((runFlags & RUN_LINK) ? 32u : 0u);
}

} // namespace

TextMeasurer::StyleExtents& TextMeasurer::Style(unsigned int runFlags) {
    std::unique_ptr<StyleExtents>& style = Table()[StyleIndex(runFlags)];
    // Held by pointer, so the returned reference stays good while other styles are added.
    if (!style)
        style = std::make_unique<StyleExtents>();
    return *style;
}

void TextMeasurer::Measure(StyleExtents& style, unsigned int runFlags, unsigned char character) {
    const QSize extent = CharacterExtent(runFlags & RUN_FONT_FLAGS, character);
    style.widths[character] = extent.width();
    style.heights[character] = extent.height();
    style.known[character] = true;
}
