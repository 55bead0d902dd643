#pragma once

// What the layout needs to know of a character beyond its width: whether
// its look depends on its neighbours, where a line may break beside it, and
// which way its text runs.
namespace characters {

// Letters of scripts whose glyphs join or reorder (Arabic, the Indic
// scripts, Thai and their kin), combining marks, joiners, variation
// selectors and emoji modifiers: a run holding one is measured and drawn
// whole by the platform's text layout, since widths of single characters
// cannot be added up for it.
bool NeedsShaping(char32_t character);

// Ideographs, kana and the punctuation of Chinese and Japanese text, whose
// lines may break between any two characters.
bool IsIdeographic(char32_t character);

// Whether a line may break between before and after, two characters of
// Chinese or Japanese text with no blank between them: not before closing
// punctuation, small kana or the prolonged sound mark, and not after an
// opening bracket.
bool MayBreakBetween(char32_t before, char32_t after);

// Whether character closes what comes before it, so that a blank before it
// shows as no space: closing brackets and quotation marks (the categories of
// closing and final punctuation) and the marks that end a clause or a
// sentence (full stops, commas, colons, semicolons, exclamation and question
// marks, in every script that has its own).
bool IsClosingPunctuation(char32_t character);

// Whether no line may end with character: an opening bracket or quotation
// mark (as MayBreakBetween reads it).
bool NeverEndsALine(char32_t character);

enum class Direction { Neutral, LeftToRight, RightToLeft };
// The direction a character gives its text: letters of Hebrew, Arabic and
// the like right to left, other letters left to right, the rest (digits,
// punctuation, blanks) neither.
Direction StrongDirection(char32_t character);

} // namespace characters
