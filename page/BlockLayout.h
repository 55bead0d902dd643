#pragma once

#include "TextRun.h"

// Where the lines of a paragraph start, by the layout elements round it:
// lists indent each level of nesting by a step, and a list item's marker
// ("• ", "1. ") hangs into the indent so that the item's text lines up
// with its later lines. Pixels from the text area's left edge.
struct ParagraphIndent {
    int first = 0; // the paragraph's first line
    int rest = 0;  // its other lines, those after a line break among them
};

// The indent of the paragraph that starts with run, in a text area
// lineWidth pixels wide: never more than half of it, so that a deeply
// nested list on a narrow page still has room for its text.
ParagraphIndent ListIndentOf(const TextRun& run, int lineWidth);
inline ParagraphIndent IndentOf(const TextRun& run, int lineWidth) {
    // Outside lists nothing indents, and no marker hangs.
    return run.listLevel > 0 ? ListIndentOf(run, lineWidth) : ParagraphIndent{};
}

// Pixels: the width of the list item marker at the start of run: its
// characters up to and including the first blank after one that is not
// blank (a carried blank before it hangs with it); 0 when run starts no
// list item.
int MarkerWidth(const TextRun& run);
