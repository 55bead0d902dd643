#include "TextSearch.h"

#include "server/books/IndexBuilder.h"
#include "text/Windows1252.h"

namespace ulklibrary {

std::string NormalizeSearchText(std::string_view typed) {
    std::string normalized;
    for (const char c : typed) {
        if (windows1252::IsWhitespace(c)) {
            if (!normalized.empty() && normalized.back() != ' ')
                normalized.push_back(' ');
        } else {
            normalized.push_back(c);
        }
    }
    if (!normalized.empty() && normalized.back() == ' ')
        normalized.pop_back();
    return normalized;
}

bool ContainsText(std::string_view text, std::string_view needle, bool matchCase, bool wholeWord) {
    if (needle.empty())
        return false;
    std::string foldedText;
    std::string foldedNeedle;
    if (!matchCase) {
        // Folding may change a character's length in bytes (the Kelvin sign
        // is k), so the lengths are compared after it.
        foldedText = FoldCase(text);
        foldedNeedle = FoldCase(needle);
        text = foldedText;
        needle = foldedNeedle;
    }
    if (needle.size() > text.size())
        return false;
    // Valid UTF-8 in valid UTF-8 is found only where characters start.
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + 1)) {
        if (!wholeWord)
            return true;
        const std::size_t end = at + needle.size();
        const bool startsClean = !WordCharacterBefore(text, at) || IsDictionaryWordBreak(text, at);
        const bool endsClean = !WordCharacterAt(text, end) || IsDictionaryWordBreak(text, end);
        if (startsClean && endsClean)
            return true;
    }
    return false;
}

} // namespace ulklibrary
