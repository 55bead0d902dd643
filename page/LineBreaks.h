#pragma once

#include "TextRun.h"

// Where a line may break within a paragraph, and which characters lie inside
// a grapheme cluster: found once per page load, so that laying the page out
// again for a new width only adds stored widths.
namespace linebreaks {

// Bits of the mark kept for every character of a page.
enum Mark : unsigned char {
    BreakBefore = 1,   // a line may start with this character
    InsideCluster = 2, // the character continues a grapheme cluster: no cut before it
};

// Marks whether a line may break before each character of the paragraph
// made of the runs first..end - 1 (marks holds one byte per character, in
// page order). Breaks follow Unicode's line breaking rules, with these
// choices: never before a blank (blanks hang at a line's end), never after
// blanks that start the paragraph, and between Chinese or Japanese
// characters as characters::MayBreakBetween says. Text of Latin, Greek,
// Cyrillic and ideographs is read by a table here; any other character sends
// the paragraph to the platform's finder (which knows Thai words where a
// dictionary is installed).
void MarkParagraph(const TextRun* first, const TextRun* end, unsigned char* marks);
// The same through the platform's finder alone, whatever the text: what the
// table must agree with.
void MarkParagraphByPlatform(const TextRun* first, const TextRun* end, unsigned char* marks);
// Adds InsideCluster to the characters of a shaped run (marks: one byte per
// character of run) that continue a cluster.
void MarkClusters(const TextRun& run, unsigned char* marks);

} // namespace linebreaks
