#include "TextSearch.h"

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
    if (needle.empty() || needle.size() > text.size())
        return false;
    std::string foldedText;
    std::string foldedNeedle;
    if (!matchCase) {
        foldedText = windows1252::FoldCase(text);
        foldedNeedle = windows1252::FoldCase(needle);
        text = foldedText;
        needle = foldedNeedle;
    }
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + 1)) {
        if (!wholeWord)
            return true;
        const std::size_t end = at + needle.size();
        const bool startsClean = at == 0 || !windows1252::IsWordByte(text[at - 1]);
        const bool endsClean = end == text.size() || !windows1252::IsWordByte(text[end]);
        if (startsClean && endsClean)
            return true;
    }
    return false;
}

} // namespace ulklibrary
