#pragma once

#include <QSize>
#include <QString>
#include <array>
#include <bitset>
#include <cstddef>
#include <memory>

// Measures single characters (Unicode code points) in the font of a run's
// style. The page view uses the screen's font metrics; tests use fixed sizes
// so that layout is checked to the pixel whatever fonts are installed.
//
// The fonts of the styles never change, so each character is measured in a
// style the first time a page holds it and its extent remembered for the
// life of the measurer: later pages cost no measuring for what was seen.
class TextMeasurer {
public:
    // The remembered extents of 256 consecutive code points of one style.
    struct ExtentPage {
        std::array<int, 256> widths;
        std::array<int, 256> heights;
        std::bitset<256> known;
        // Of each known character, what characters:: says of it, kept
        // with the widths since a run looks at every character anyway.
        std::bitset<256> shaping;
        std::bitset<256> leftToRight;
        std::bitset<256> rightToLeft;
    };
    // The remembered extents of one style, in pixels: pages made as
    // characters of them are first met.
    struct StyleExtents {
        static constexpr std::size_t PageCount = 0x110000 / 256;
        std::array<std::unique_ptr<ExtentPage>, PageCount> pages;
        // The extents of ASCII characters once measured, flat, since most
        // text is ASCII: a run then reads a width without a page or a known
        // bit. Unmeasured until the character is met (and for ever for a
        // width that happens to equal it, which then goes through the page).
        static constexpr int Unmeasured = -0x7FFFFFFF - 1;
        StyleExtents() {
            asciiWidths.fill(Unmeasured);
            asciiHeights.fill(0);
        }
        std::array<int, 128> asciiWidths;
        std::array<int, 128> asciiHeights; // valid where the width is
    };
    // A hostile page can hold every code point in every style; once this
    // many pages are remembered the table starts afresh (a book's pages
    // need a few hundred at most, and a page forgotten is only measured
    // again).
    static constexpr std::size_t MaxRememberedPages = 2048;

    virtual ~TextMeasurer() = default;
    // Pixels: the text extent of one character alone, in the font that the
    // run flags select (no kerning with any neighbour). Only the flags that
    // choose the font are passed. Never asked for a tab, line feed or
    // carriage return: those are measured as a blank.
    virtual QSize CharacterExtent(unsigned int runFlags, char32_t character) = 0;
    // Pixels: the widths of a run whose characters shape each other (see
    // characters::NeedsShaping), one for each code point of text: each
    // grapheme cluster's width on its first code point, 0 on the rest.
    // Measured anew for each page. This default gives a cluster the width
    // of its first character alone.
    virtual void MeasureShaped(unsigned int runFlags, const QString& text, int* widths);

    // The table of the style of runFlags, made the first time it is asked
    // for. Asking may forget every table (see MaxRememberedPages), so a
    // style's pages are valid only until the next call.
    StyleExtents& Style(unsigned int runFlags);
    // The page of character in style, measured: every character of the
    // page that a run asks for through Extent is known.
    ExtentPage& Page(StyleExtents& style, unsigned int runFlags, char32_t character) {
        std::unique_ptr<ExtentPage>& page = style.pages[character >> 8];
        if (!page)
            NewPage(page);
        if (!page->known[character & 0xFF])
            Measure(*page, runFlags, character);
        return *page;
    }
    // The width of an ASCII character (below 0x80) in style, by the flat
    // table where it is measured already.
    int AsciiWidth(StyleExtents& style, unsigned int runFlags, unsigned char character) {
        const int width = style.asciiWidths[character];
        return width != StyleExtents::Unmeasured ? width : LearnAscii(style, runFlags, character);
    }
    // The width and height of character in style.
    QSize Extent(StyleExtents& style, unsigned int runFlags, char32_t character) {
        const ExtentPage& page = Page(style, runFlags, character);
        return QSize(page.widths[character & 0xFF], page.heights[character & 0xFF]);
    }

protected:
    // Where the remembered extents live: one table per measurer unless a
    // measurer shares one more widely.
    struct ExtentTable {
        std::array<std::unique_ptr<StyleExtents>, 256> styles;
        std::size_t pages = 0; // pages held by all styles
    };
    virtual ExtentTable& Table() { return m_table; }

private:
    int LearnAscii(StyleExtents& style, unsigned int runFlags, unsigned char character);
    void NewPage(std::unique_ptr<ExtentPage>& page);
    void Measure(ExtentPage& page, unsigned int runFlags, char32_t character);

    ExtentTable m_table;
};
