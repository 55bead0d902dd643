#pragma once

#include "TextPosition.h"

// One laid-out line. The next line starts height + headingGap + paragraphGap
// pixels below this one.
struct TextLine {
    TextPosition start; // first character of the line
    TextPosition end;   // last character of the line, inclusive
    int height = 0;     // pixels: greatest run height on the line
    // Pixels of extra space below the line when a paragraph ends here; the
    // first depends on the next paragraph's style, the second on this one's.
    int headingGap = 0;
    int paragraphGap = 0;
    // Pixels from the text area's left edge to where the line may start
    // (list indents, a hanging marker), and the pixels it may fill from
    // there; width 0 fills to the text area's right edge.
    int left = 0;
    int width = 0;
    // The cells of a table row stand side by side (TableLayout): each line
    // of a band but its last shares its top with the next line, and the
    // band's last line advances by the band's tallest line (bandHeight,
    // that line's height and its gaps), then by its own gaps.
    int bandHeight = 0;
    bool sharesTop = false;
    // The line's paragraph reads right to left: the line is aligned right
    // and its runs go from right to left.
    bool rightToLeft = false;

    int Advance() const {
        if (sharesTop)
            return 0;
        return (bandHeight > height ? bandHeight : height) + headingGap + paragraphGap;
    }
};
