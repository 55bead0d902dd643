#pragma once

#include "BookModel.h"

#include <string>
#include <string_view>
#include <vector>

namespace ulklibrary {

// The chapter label of an index row: the title of the chapter holding the
// page (see Chapters.h), or empty.
std::string ChapterLabel(const std::vector<ContentsEntry>& contents, int page);

// An index made from the text of a book that brings none: every word that
// is not a number, matched without regard to case (IndexWordKey), one row
// per page it occurs on (its first occurrence there), at most
// limits::kMaxIndexRowsPerWord rows per word, with a short context around
// the word. Rows come in page order. A word is a run of word characters of
// three characters or more; in a script written without blanks (see
// NeedsWordBreaks) ICU's word break iterator cuts the run into words, and
// those count from two characters (most Chinese and Japanese words are one
// or two; single ones are mostly particles).
std::vector<IndexRow> BuildIndex(const std::vector<std::string>& pageMarkup,
                                 const std::vector<ContentsEntry>& contents);

// A little of visibleText around [start, start + length) (byte offsets of
// valid UTF-8): about 30 characters on each side, cut at blanks where there
// are any, never inside a character or between a letter and its marks, with
// "..." where it was cut.
std::string ContextAround(std::string_view visibleText, std::size_t start, std::size_t length);

// Unicode simple case folding of valid UTF-8, each character to one
// character (so ß stays ß and a text keeps its length in characters), and a
// Greek vowel without its tonos or dialytika, as Greek capitals are written:
// the one folding shared by index keys, the stored search text and Find.
std::string FoldCase(std::string_view text);

// The key an index word is stored and looked up by.
inline std::string IndexWordKey(std::string_view word) {
    return FoldCase(word);
}

// Characters words are made of: letters, decimal digits and "_". The
// characters of Windows-1252 keep the class windows1252::IsWordByte gives
// their byte (so "ƒ" and "ˆ" stay outside words), so that a text of that
// code page is found and indexed as before.
bool IsWordCharacter(char32_t c);

// A combining mark or a zero-width joiner or non-joiner: part of a word
// when it follows one.
bool ContinuesWord(char32_t c);

// Characters of scripts written without blanks between words (Han,
// Hiragana, Katakana, Thai, Lao, Khmer, Myanmar), where only a dictionary
// tells where a word ends.
bool NeedsWordBreaks(char32_t c);

// Whether the character before byte at of text (valid UTF-8) belongs to a
// word: a word character, or a continuing one after such.
bool WordCharacterBefore(std::string_view text, std::size_t at);

// Whether the character at byte at belongs to a word, counting a
// continuing character after a word character before it.
bool WordCharacterAt(std::string_view text, std::size_t at);

// Whether ICU's word break iterator puts a boundary at byte at, where a run
// of word characters goes on across at and a character on either side of
// it needs word breaks. False anywhere else.
bool IsDictionaryWordBreak(std::string_view text, std::size_t at);

// Every byte offset of text (valid UTF-8) where IsDictionaryWordBreak is
// true, ascending: one pass of ICU over each run that needs it, for a caller
// that asks at many places of one text (each of those asks would read the
// whole run again).
std::vector<std::size_t> DictionaryWordBreaks(std::string_view text);

} // namespace ulklibrary
