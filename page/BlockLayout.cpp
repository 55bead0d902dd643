/*
 * Works out where a list paragraph's lines start: the nesting level gives the indent, and the
 * measured marker width is taken off it for the first line.
 */
#include "BlockLayout.h"

#include "RunText.h"
#include "TextRun.h"

#include <algorithm>

ParagraphIndent ListIndentOf(const TextRun& run, int lineWidth) {
    const int level = std::clamp(run.listLevel, 0, MAX_INDENT_LEVEL);
    const int indent = std::min(level * LIST_INDENT_STEP, std::max(lineWidth / 2, 0));
    ParagraphIndent result;
    result.rest = indent;
    // With an indent of 40 and a marker of 15 the first line starts at 25; a marker wider than the
    // indent starts at 0.
    result.first = std::max(indent - MarkerWidth(run), 0);
    return result;
}

int MarkerWidth(const TextRun& run) {
    if (!(run.flags & RUN_LIST_ITEM) || run.charWidths.empty())
        return 0;
    int width = 0;
    bool seenText = false;
    for (int i = 0; i < run.length; ++i) {
        const char32_t character = runtext::CharacterAt(run, i);
        const bool blank = character == ' ';
        width += run.charWidths[static_cast<std::size_t>(i)];
        if (blank && !seenText)
            continue; // a carried blank hangs with the marker
        if (blank)
            return width;
        seenText = true;
    }
    // A run without a blank after its marker is the marker alone.
    return width;
}
