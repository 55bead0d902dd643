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

// Breaks follow Unicode's line breaking rules, with these choices: never
// before a blank (blanks hang at a line's end), never after blanks that
// start the paragraph, and between Chinese or Japanese characters as
// characters::MayBreakBetween says.
//
// A table here reads Latin, Greek, Cyrillic and ideographs: it needs no
// pass over the paragraph, since whether a line may break before a
// character depends only on the characters back to the last one that is
// no blank; so a page of such text costs nothing to load, and a line's end
// is found by looking back from where it overflows. Any other character
// sends its paragraph to the platform's finder (which knows Thai words
// where a dictionary is installed), whose breaks are marked once per page.

// The runs first..end - 1 of one paragraph.
struct Paragraph {
    const TextRun* first;
    const TextRun* end;
};

// Whether the table knows character; measuring a run asks it of each
// character beyond ASCII (the table knows all of ASCII).
bool TableKnowsCharacter(char32_t character);
// TableKnowsCharacter, at once for the letters of Latin and Cyrillic, for
// unified ideographs and for kana and their punctuation.
inline bool TableKnowsLetterOr(char32_t character) {
    if ((character >= 0x400 && character <= 0x45F) || (character >= 0x4E00 && character <= 0x9FFF))
        return true;
    if (character >= 0x3000 && character <= 0x30FF) // but the marks that combine
        return (character < 0x302A || character > 0x302F) && character != 0x3099 &&
               character != 0x309A;
    if (character >= 0xC0 && character <= 0x17F)
        return character != 0xD7 && character != 0xF7;
    return TableKnowsCharacter(character);
}
// Whether the table reads the paragraph of runs first..end - 1: it knows
// every character, and no run is shaped.
bool TableKnows(const TextRun* first, const TextRun* end);
// Whether a line may break before character index of run, by the table.
bool TableMayBreakBefore(const Paragraph& paragraph, const TextRun* run, int index);
// The last index from lowest up to from of run before which the table lets
// a line break, or -1.
int TableLastBreak(const Paragraph& paragraph, const TextRun& run, int from, int lowest);
// Marks BreakBefore for each character of the paragraph of runs
// first..end - 1 (marks holds one byte per character, in page order) through
// the platform's finder: for text the table does not know, and what the
// table must agree with.
void MarkParagraphByPlatform(const TextRun* first, const TextRun* end, unsigned char* marks);
// Adds InsideCluster to the characters of a shaped run (marks: one byte per
// character of run) that continue a cluster.
void MarkClusters(const TextRun& run, unsigned char* marks);

} // namespace linebreaks
