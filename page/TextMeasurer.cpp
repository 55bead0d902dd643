#include "TextMeasurer.h"

#include "TextRun.h"

namespace {

// The six bits that choose a font, packed into 0..63.
std::size_t StyleIndex(unsigned int runFlags) {
    return ((runFlags & RUN_BOLD) ? 1u : 0u) | ((runFlags & RUN_ITALIC) ? 2u : 0u) |
           ((runFlags & RUN_H1) ? 4u : 0u) | ((runFlags & RUN_H2) ? 8u : 0u) |
           ((runFlags & RUN_H3) ? 16u : 0u) | ((runFlags & RUN_LINK) ? 32u : 0u);
}

// Tab, line feed, vertical tab, form feed and carriage return count as
// characters of the page but show as a blank.
bool ShowsAsBlank(char32_t character) {
    return character >= 9 && character <= 13;
}

} // namespace

TextMeasurer::StyleExtents& TextMeasurer::Style(unsigned int runFlags) {
    ExtentTable& table = Table();
    if (table.pages >= MaxRememberedPages) {
        for (std::unique_ptr<StyleExtents>& style : table.styles)
            style.reset();
        table.pages = 0;
    }
    std::unique_ptr<StyleExtents>& style = table.styles[StyleIndex(runFlags)];
    if (!style)
        style = std::make_unique<StyleExtents>();
    return *style;
}

void TextMeasurer::NewPage(std::unique_ptr<ExtentPage>& page) {
    page = std::make_unique<ExtentPage>();
    ++Table().pages;
}

void TextMeasurer::Measure(ExtentPage& page, unsigned int runFlags, char32_t character) {
    const std::size_t slot = character & 0xFF;
    if (ShowsAsBlank(character)) {
        // The blank lives on the same page, the first.
        if (!page.known[' '])
            Measure(page, runFlags, ' ');
        page.widths[slot] = page.widths[' '];
        page.heights[slot] = page.heights[' '];
    } else {
        const QSize extent = CharacterExtent(runFlags & RUN_FONT_FLAGS, character);
        page.widths[slot] = extent.width();
        page.heights[slot] = extent.height();
    }
    page.known[slot] = true;
}
