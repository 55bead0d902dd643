#pragma once

#include <QSize>
#include <array>
#include <bitset>
#include <memory>

// Measures single characters in the font of a run's style. The page view uses
// the screen's font metrics; tests use fixed sizes so that layout is checked
// to the pixel whatever fonts are installed.
//
// The fonts of the styles never change, so each character is measured in a
// style the first time a page holds it and its extent remembered for the
// life of the measurer: later pages cost no measuring for what was seen.
class TextMeasurer {
public:
    // The remembered extents of one style's characters, in pixels.
    struct StyleExtents {
        std::array<int, 256> widths;
        std::array<int, 256> heights;
        std::bitset<256> known;
    };

    virtual ~TextMeasurer() = default;
    // Pixels: the text extent of one Windows-1252 character alone, in the font
    // that the run flags select (no kerning with any neighbour). Only the
    // flags that choose the font are passed.
    virtual QSize CharacterExtent(unsigned int runFlags, unsigned char character) = 0;

    // The table of the style of runFlags, made the first time it is asked for.
    StyleExtents& Style(unsigned int runFlags);
    // Measures each of the characters that style (the table of runFlags)
    // does not know yet, once.
    void Learn(StyleExtents& style, unsigned int runFlags, const char* characters, int count) {
        for (int i = 0; i < count; ++i) {
            const auto character = static_cast<unsigned char>(characters[i]);
            if (!style.known[character])
                Measure(style, runFlags, character);
        }
    }

protected:
    // Where the remembered extents live: one table per measurer unless a
    // measurer shares one more widely.
    using ExtentTable = std::array<std::unique_ptr<StyleExtents>, 64>;
    virtual ExtentTable& Table() { return m_table; }

private:
    void Measure(StyleExtents& style, unsigned int runFlags, unsigned char character);

    ExtentTable m_table;
};
