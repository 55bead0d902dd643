#pragma once

#include <string>
#include <string_view>

namespace ulklibrary {

// What Find looks for: the typed text with whitespace runs collapsed to one
// blank and the ends trimmed, as it would appear in a page's visible text.
std::string NormalizeSearchText(std::string_view typed);

// True when text holds needle. Without matchCase, letters of either case
// match (Windows-1252); with wholeWord, the match must not touch a word
// byte on either side.
bool ContainsText(std::string_view text, std::string_view needle, bool matchCase, bool wholeWord);

} // namespace ulklibrary
