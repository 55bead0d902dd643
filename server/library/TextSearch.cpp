#include "TextSearch.h"

#include "server/books/IndexBuilder.h"
#include "text/Utf8.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace ulklibrary {

namespace {

// The start of the character that ends at byte at (at > 0) of valid UTF-8.
std::size_t PreviousStart(std::string_view text, std::size_t at) {
    do
        --at;
    while (at > 0 && utf8::IsContinuation(static_cast<unsigned char>(text[at])));
    return at;
}

// WordCharacterBefore and WordCharacterAt at ascending places of one text.
// A walk back over continuing characters stops where the last walk began
// and takes its answer, so that a long run of marks is walked once, not once
// for every match inside it.
class WordEdges {
public:
    explicit WordEdges(std::string_view text) : text_(text) {}

    bool WordBefore(std::size_t at) {
        bool word = false;
        for (std::size_t p = at; p > 0;) {
            if (p == lastWalk_) {
                word = lastWord_;
                break;
            }
            p = PreviousStart(text_, p);
            const char32_t c = utf8::DecodeAt(text_, p).codePoint;
            if (IsWordCharacter(c)) {
                word = true;
                break;
            }
            if (!ContinuesWord(c))
                break;
        }
        lastWalk_ = at;
        lastWord_ = word;
        return word;
    }

    bool WordAt(std::size_t at) {
        if (at >= text_.size())
            return false;
        const char32_t c = utf8::DecodeAt(text_, at).codePoint;
        return IsWordCharacter(c) || (ContinuesWord(c) && WordBefore(at));
    }

private:
    std::string_view text_;
    std::size_t lastWalk_ = std::string_view::npos;
    bool lastWord_ = false;
};

} // namespace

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
    // Matches come in ascending order, their starts and their ends: each
    // kind of edge is looked at through its own walker, and ICU reads the
    // page's runs once however many matches fall inside them.
    WordEdges starts(text);
    WordEdges ends(text);
    std::optional<std::vector<std::size_t>> dictionaryBreaks;
    const auto dictionaryBreak = [&](std::size_t at) {
        if (at == 0 || at >= text.size() ||
            (!NeedsWordBreaks(utf8::DecodeAt(text, PreviousStart(text, at)).codePoint) &&
             !NeedsWordBreaks(utf8::DecodeAt(text, at).codePoint)))
            return false;
        if (!dictionaryBreaks)
            dictionaryBreaks = DictionaryWordBreaks(text);
        return std::binary_search(dictionaryBreaks->begin(), dictionaryBreaks->end(), at);
    };
    // Valid UTF-8 in valid UTF-8 is found only where characters start.
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + 1)) {
        if (!wholeWord)
            return true;
        const std::size_t end = at + needle.size();
        const bool startsClean = !starts.WordBefore(at) || dictionaryBreak(at);
        const bool endsClean = !ends.WordAt(end) || dictionaryBreak(end);
        if (startsClean && endsClean)
            return true;
    }
    return false;
}

} // namespace ulklibrary
