/*
 * Character extents are measured once and kept by style, in pages of 256 code points. A caller
 * takes a style's table first and then asks it for characters; a missing page or entry is filled
 * on the way, and ASCII results are also copied into flat arrays. Shaped text goes through the
 * same table, one grapheme cluster at a time.
 */
#include "TextMeasurer.h"

#include "CharacterClasses.h"
#include "TextRun.h"

#include <QTextBoundaryFinder>

namespace {

// The eight bits that choose a font, packed into 0..255.
std::size_t StyleIndex(unsigned int runFlags) {
    // Each flag has its own bit, so different font choices never share a table.
    return ((runFlags & RUN_BOLD) ? 1u : 0u) | ((runFlags & RUN_ITALIC) ? 2u : 0u) |
           ((runFlags & RUN_H1) ? 4u : 0u) | ((runFlags & RUN_H2) ? 8u : 0u) |
           ((runFlags & RUN_H3) ? 16u : 0u) | ((runFlags & RUN_LINK) ? 32u : 0u) |
           ((runFlags & RUN_CODE) ? 64u : 0u) | ((runFlags & RUN_SUP) ? 128u : 0u);
}

// Tab, line feed, vertical tab, form feed and carriage return count as
// characters of the page but show as a blank.
bool ShowsAsBlank(char32_t character) {
    return character >= 9 && character <= 13;
}

} // namespace

TextMeasurer::StyleExtents& TextMeasurer::Style(unsigned int runFlags) {
    ExtentTable& table = Table();
    // The limit is checked only here, before a reference is handed out, so pages added through
    // that reference cannot free it while it is in use.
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

int TextMeasurer::LearnAscii(StyleExtents& style, unsigned int runFlags, unsigned char character) {
    const ExtentPage& page = Page(style, runFlags, character);
    const int width = page.widths[character];
    style.asciiWidths[character] = width;
    style.asciiHeights[character] = page.heights[character];
    return width;
}

void TextMeasurer::NewPage(std::unique_ptr<ExtentPage>& page) {
    page = std::make_unique<ExtentPage>();
    ++Table().pages;
}

void TextMeasurer::Measure(ExtentPage& page, unsigned int runFlags, char32_t character) {
    const std::size_t slot = character & 0xFF;
    // The recursion goes one level deep, since a space is not itself one of these characters.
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
    // Shaping and direction are asked of the character itself, even where its size is the blank's.
    page.shaping[slot] = characters::NeedsShaping(character);
    const characters::Direction direction = characters::StrongDirection(character);
    page.leftToRight[slot] = direction == characters::Direction::LeftToRight;
    page.rightToLeft[slot] = direction == characters::Direction::RightToLeft;
    page.known[slot] = true;
}

// The caller provides widths with room for every code point of text.
void TextMeasurer::MeasureShaped(unsigned int runFlags, const QString& text, int* widths) {
    StyleExtents& style = Style(runFlags);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    int index = 0; // code points before start
    while (start < text.size()) {
        qsizetype end = clusters.toNextBoundary();
        // The finder returns -1 when it has no further boundary; the rest is then one cluster.
        if (end < 0)
            end = text.size();
        char32_t first = text[start].unicode();
        if (text[start].isHighSurrogate() && start + 1 < text.size() &&
            text[start + 1].isLowSurrogate())
            first = QChar::surrogateToUcs4(text[start], text[start + 1]);
        bool firstOfCluster = true;
        for (qsizetype at = start; at < end; ++at) {
            // A surrogate pair is one code point and so fills one entry. An "e" followed by a
            // combining accent fills two: the width of "e", then 0.
            if (text[at].isLowSurrogate())
                continue;
            widths[index++] = firstOfCluster ? Extent(style, runFlags, first).width() : 0;
            firstOfCluster = false;
        }
        start = end;
    }
}
