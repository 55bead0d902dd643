/*
 * Filters the text of imported books and folds it into single lines. KeptLine works on what
 * KeptText returns, so a dropped character between two blanks cannot keep them apart.
 * CutToCharacters only shortens and filters nothing.
 */
#include "ImportedText.h"

#include "text/Utf8.h"
#include "text/Windows1252.h"

namespace ulklibrary {

namespace {

bool IsDropped(char32_t code) {
    if (code < 0x20)
        return !windows1252::IsWhitespace(static_cast<char>(code));
    return (code >= 0x7F && code <= 0x9F) || code == 0xFEFF;
}

} // namespace

std::string KeptText(std::string_view utf8) {
    std::string kept;
    kept.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const utf8::Decoded character = utf8::DecodeAt(utf8, at);
        if (!IsDropped(character.codePoint)) {
            // A malformed byte must be written as an encoded U+FFFD, since copying its slice would
            // carry the bad byte along.
            if (character.codePoint == utf8::kReplacement)
                utf8::Append(kept, character.codePoint); // a malformed byte or a real U+FFFD
            else
                kept.append(utf8.substr(at, character.length));
        }
        at += character.length;
    }
    return kept;
}

std::string KeptLine(std::string_view utf8) {
    std::string line;
    bool blank = false;
    for (const char c : KeptText(utf8)) {
        // Bytes of a longer character are never ASCII whitespace.
        if (windows1252::IsWhitespace(c)) {
            // A blank is only noted here and written before the next character, so none lands at
            // either end: " a \n b " becomes "a b".
            blank = !line.empty();
            continue;
        }
        if (blank)
            line.push_back(' ');
        blank = false;
        line.push_back(c);
    }
    return line;
}

std::string CutToCharacters(std::string_view text, std::size_t maxCharacters) {
    return std::string(utf8::PrefixOf(text, maxCharacters));
}

} // namespace ulklibrary
