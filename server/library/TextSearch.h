#pragma once

#include <string>
#include <string_view>

namespace ulklibrary {

// What Find looks for: the typed text with whitespace runs collapsed to one
// blank and the ends trimmed, as it would appear in a page's visible text.
std::string NormalizeSearchText(std::string_view typed);

// True when text holds needle (both valid UTF-8). Without matchCase, both
// are compared by Unicode simple case folding (FoldCase in
// server/books/IndexBuilder.h). With wholeWord, the match may not touch a
// word character (a letter, decimal digit, "_", or a mark continuing one)
// on either side, except where ICU's word break iterator puts a word
// boundary inside a run of Chinese, Japanese, Thai... (IsDictionaryWordBreak).
bool ContainsText(std::string_view text, std::string_view needle, bool matchCase, bool wholeWord);

} // namespace ulklibrary
